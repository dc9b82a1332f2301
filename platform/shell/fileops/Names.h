#pragma once
// Names the user gives (a rename, a new item) and the numbered names that
// let two items of one name live side by side. One rule for every place
// that checks or numbers a name.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class FileSystem;

// Why `name` (raw bytes) cannot be a name in a folder, in a sentence; empty
// when it can. The file system may still refuse it (a name too long for it,
// characters it does not take); that is found when it is written.
QString NameProblem(const QByteArray& name);

// The name with the number `n`: "a.txt", "a (2).txt", "a (3).txt" for n = 1,
// 2, 3. A number already there is replaced, not added to ("a (2).txt" with 3
// is "a (3).txt"). Folders and dot files keep their whole name before the
// number; archives keep their compound extension ("b (2).tar.gz").
QByteArray NumberedName(const QByteArray& name, int n, bool isDir);

// Where the extension of a file's name begins (its dot; a compound one
// as "b.tar.gz" has, from ".tar"), or -1 when it has none: folders and
// dot files (".bashrc") have none.
qsizetype ExtensionOffset(QByteArrayView name, bool isDir);

// The first of "name (2)", "name (3)" ... not taken in `dir`, looked at
// through `fs`. A guess: whoever writes under it must refuse to replace.
QByteArray UniqueName(FileSystem& fs, const QByteArray& dir, const QByteArray& name, bool isDir);

// Whether Compress makes an archive of this name's kind (.zip, .tar,
// .tar.gz, .tgz, .tar.bz2, .tar.xz).
bool IsCompressibleArchiveName(const QByteArray& name);

// Names tried before giving up: a folder holding this many items of one
// name is full enough.
inline constexpr int kMostNumberedNames = 9999;
