#pragma once
// File names and paths as the kernel sees them (bytes) and as the user sees
// them (text). The decoding is lossless: valid UTF-8 decodes as usual, and
// every byte that is not part of valid UTF-8 becomes a lone surrogate
// U+DC80..U+DCFF, which EncodeFileName turns back into the same byte. So a
// name that is not valid UTF-8 survives a trip through a text field, a
// settings file or a combo box.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

QString DecodeFileName(QByteArrayView raw);
QByteArray EncodeFileName(const QString& text);

// Length of the valid UTF-8 sequence starting at s[i] (its code point in
// *cp), or 0 when invalid: overlong forms, surrogates and code points above
// U+10FFFF are invalid.
int Utf8SequenceLength(const unsigned char* s, qsizetype n, qsizetype i, char32_t* cp);

// True when the bytes are valid UTF-8 (DecodeFileName needs no escapes).
bool IsValidUtf8(QByteArrayView raw);

// "/a/b" + "c" gives "/a/b/c"; "/" + "c" gives "/c".
QByteArray JoinPath(QByteArrayView dir, QByteArrayView name);
// The directory part of an absolute path ("/" for "/x", "" for "/").
QByteArray ParentPath(QByteArrayView path);
// The last component of an absolute path ("/" for "/").
QByteArray BaseName(QByteArrayView path);
// An absolute path without "//", "." components, ".." components (resolved
// textually) or a trailing slash; "" when `path` is not absolute.
QByteArray CleanPath(QByteArrayView path);
