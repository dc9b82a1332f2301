/*
 * Turns a local path's raw bytes into a file URL and back, byte by byte, writing one spelling with
 * an empty host but accepting several when reading.
 */
#include "platform/shell/core/FileUrl.h"

namespace {

// The bytes g_filename_to_uri leaves as they are in a path.
bool KeptInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!$&'()*+,-./:=@_~").contains(char(c));
}

}  // namespace

QByteArray PathToFileUrl(QByteArrayView rawPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray url;
  url.reserve(7 + rawPath.size() + rawPath.size() / 4);
  url += "file://";
  for (const char ch : rawPath) {
    // Unsigned, because a byte of 0x80 or more can be negative as a char, and shifting it would
    // index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInPath(c)) {
      url += ch;
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::optional<QByteArray> FileUrlToPath(QByteArrayView url) {
  if (url.size() < 5 || qstrnicmp(url.data(), "file:", 5) != 0) return std::nullopt;
  QByteArrayView rest = url.sliced(5);
  if (rest.startsWith("//")) {
    rest = rest.sliced(2);
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0) return std::nullopt;
    rest = rest.sliced(slash);
  }
  if (!rest.startsWith('/')) return std::nullopt;
  for (qsizetype i = 0; i < rest.size(); ++i) {
    // Cut before decoding, so that an escaped mark stays in the name: "/a%3Fb?x" gives "/a?b".
    if (rest[i] == '?' || rest[i] == '#') {
      rest = rest.first(i);
      break;
    }
  }
  const QByteArray path = QByteArray::fromPercentEncoding(rest.toByteArray());
  // Checked once decoded, since "%00" becomes a NUL only there.
  if (path.contains('\0')) return std::nullopt;
  return path;
}
