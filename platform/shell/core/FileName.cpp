/*
 * Converts file names between raw bytes and text, and joins, splits and cleans paths as bytes.
 * Utf8SequenceLength decides what counts as valid for both the check and the decoder, and
 * EncodeFileName reverses the decoder's escapes. The path functions work on the text alone and
 * never look at the disk. Nothing here keeps state between calls.
 */
#include "platform/shell/core/FileName.h"

#include <QList>

namespace {

// The byte is added to this base, so 0xE9 becomes U+DCE9. Bytes below 0x80 are always valid by
// themselves, which is why escapes start at U+DC80.
constexpr char16_t kEscapeBase = 0xDC00;  // lone low surrogates carry stray bytes

}  // namespace

// Needs i < n; *cp is left untouched when the result is 0.
int Utf8SequenceLength(const unsigned char* s, qsizetype n, qsizetype i, char32_t* cp) {
  const unsigned char c = s[i];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  int len;
  char32_t v;
  // The smallest code point that needs this length; a lower value is an overlong form.
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > n) return 0;
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return 0;
    v = (v << 6) | (cc & 0x3F);
  }
  // C0 AF would decode to 0x2F, below the minimum of 0x80. Accepting it would lose the name's
  // bytes, since "/" encodes back as one byte.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

bool IsValidUtf8(QByteArrayView raw) {
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  const qsizetype n = raw.size();
  for (qsizetype i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const int len = Utf8SequenceLength(s, n, i, &cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

QString DecodeFileName(QByteArrayView raw) {
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  const qsizetype n = raw.size();
  // Fast path: plain ASCII and valid UTF-8 go through Qt's decoder.
  if (IsValidUtf8(raw)) return QString::fromUtf8(raw);
  QString out;
  out.reserve(n);
  for (qsizetype i = 0; i < n;) {
    char32_t cp;
    const int len = Utf8SequenceLength(s, n, i, &cp);
    if (len == 0) {
      // Only one byte is escaped before trying again, so E9 41 gives U+DCE9 and then a readable
      // "A".
      out.append(QChar(char16_t(kEscapeBase + s[i])));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      const char32_t u[1] = {cp};
      out.append(QString::fromUcs4(u, 1));
    } else {
      out.append(QChar(char16_t(cp)));
    }
    i += len;
  }
  return out;
}

QByteArray EncodeFileName(const QString& text) {
  const qsizetype n = text.size();
  bool escaped = false;
  for (qsizetype i = 0; i < n && !escaped; ++i) {
    const char16_t c = text.at(i).unicode();
    // This quick scan also stops at the second half of some pairs, such as U+1F480 (D83D DC80);
    // the loop below sorts those out.
    escaped = c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
  }
  if (!escaped) return text.toUtf8();
  QByteArray out;
  out.reserve(n * 2);
  qsizetype runStart = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      // The second half of a surrogate pair is a character, not an escape.
      const bool paired = i > 0 && text.at(i - 1).isHighSurrogate();
      if (!paired) {
        // The text before the escape is encoded separately, because toUtf8 would replace a lone
        // surrogate instead of restoring its byte.
        out += QStringView(text).mid(runStart, i - runStart).toUtf8();
        out += char(c - kEscapeBase);
        runStart = i + 1;
      }
    }
  }
  out += QStringView(text).mid(runStart).toUtf8();
  return out;
}

QByteArray JoinPath(QByteArrayView dir, QByteArrayView name) {
  QByteArray out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  if (out.isEmpty() || !out.endsWith('/')) out.append('/');
  out.append(name);
  return out;
}

QByteArray ParentPath(QByteArrayView path) {
  if (path.size() <= 1) return {};
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return {};
  // Cutting at slash 0 would leave nothing, so the root is returned by name.
  if (slash == 0) return QByteArray("/");
  return path.first(slash).toByteArray();
}

QByteArray BaseName(QByteArrayView path) {
  if (path == QByteArrayView("/")) return QByteArray("/");
  const qsizetype slash = path.lastIndexOf('/');
  // Without a slash the index is -1, and the whole input is returned.
  return path.sliced(slash + 1).toByteArray();
}

QByteArray CleanPath(QByteArrayView path) {
  if (!path.startsWith('/')) return {};
  // These views point into `path`, so nothing is copied until the result is built. "/a//b/../c/"
  // leaves a and c, giving "/a/c".
  QList<QByteArrayView> parts;
  for (qsizetype i = 0; i < path.size();) {
    qsizetype j = path.indexOf('/', i);
    if (j < 0) j = path.size();
    const QByteArrayView part = path.sliced(i, j - i);
    if (part.isEmpty() || part == QByteArrayView(".")) {
      // skip
    } else if (part == QByteArrayView("..")) {
      // A ".." at the root is dropped, so "/../a" gives "/a".
      if (!parts.isEmpty()) parts.removeLast();
    } else {
      parts.append(part);
    }
    i = j + 1;
  }
  if (parts.isEmpty()) return QByteArray("/");
  QByteArray out;
  for (const QByteArrayView& p : parts) {
    out.append('/');
    out.append(p);
  }
  return out;
}
