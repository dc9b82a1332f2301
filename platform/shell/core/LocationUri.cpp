/*
 * Takes location URIs apart and builds them as plain bytes, around the slash that ends the
 * authority, which PathStart finds. CanonicalLocationUri brings a spelling to the one form; the
 * parent, child and base name functions then just cut or append at slashes and rely on that form.
 * Archives carry a file URL inside the authority, so their functions add or remove two more layers
 * of escaping around it. No state is kept between calls.
 */
#include "platform/shell/core/LocationUri.h"

#include <QList>

#include "platform/shell/core/FileUrl.h"

namespace {

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The bytes g_filename_to_uri leaves as they are in a path segment.
bool KeptInSegment(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!$&'()*+,-.:=@_~").contains(char(c));
}

// A slash is escaped here, unlike in PathToFileUrl, so a name holding one cannot split into two
// segments: "a/b" gives "a%2Fb".
QByteArray EncodeSegment(QByteArrayView raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(raw.size() + raw.size() / 4);
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInSegment(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Where the path begins: after "scheme://authority"; -1 when not a URI.
qsizetype PathStart(QByteArrayView uri) {
  const qsizetype colon = uri.indexOf("://");
  if (colon < 1) return -1;
  const qsizetype slash = uri.indexOf('/', colon + 3);
  return slash < 0 ? uri.size() : slash;
}

}  // namespace

bool IsLocationUri(QByteArrayView text) {
  const qsizetype colon = text.indexOf("://");
  if (colon < 1) return false;
  for (qsizetype i = 0; i < colon; ++i)
    if (!IsSchemeChar(text[i], i == 0)) return false;
  // Local files have their own path; web pages are no folders.
  const QByteArray scheme = text.first(colon).toByteArray().toLower();
  return scheme != "file" && scheme != "http" && scheme != "https";
}

std::optional<QByteArray> CanonicalLocationUri(QByteArrayView uri) {
  if (!IsLocationUri(uri) || uri.contains('\0')) return std::nullopt;
  const qsizetype colon = uri.indexOf("://");
  const qsizetype pathStart = PathStart(uri);
  QByteArray out = uri.first(colon).toByteArray().toLower();
  out += "://";
  out += uri.sliced(colon + 3, pathStart - colon - 3);
  QByteArrayView path = uri.sliced(pathStart);
  // A query or fragment names no folder.
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path[i] == '?' || path[i] == '#') {
      path = path.first(i);
      break;
    }
  }
  QList<QByteArray> segments;
  for (const QByteArray& part : path.toByteArray().split('/')) {
    if (part.isEmpty()) continue;
    const QByteArray raw = QByteArray::fromPercentEncoding(part);
    if (raw.contains('\0')) return std::nullopt;
    if (raw == ".") continue;
    // Compared after decoding, so "%2E%2E" climbs as well; climbing above the root fails rather
    // than stopping there.
    if (raw == "..") {
      if (segments.isEmpty()) return std::nullopt;
      segments.removeLast();
      continue;
    }
    segments.append(EncodeSegment(raw));
  }
  out += '/';
  out += segments.join('/');
  return out;
}

QByteArray LocationScheme(QByteArrayView uri) {
  const qsizetype colon = uri.indexOf("://");
  return colon < 1 ? QByteArray() : uri.first(colon).toByteArray().toLower();
}

QByteArray LocationRoot(QByteArrayView uri) {
  const qsizetype start = PathStart(uri);
  if (start < 0) return {};
  return uri.first(start).toByteArray() + '/';
}

bool IsLocationRoot(QByteArrayView uri) {
  const qsizetype start = PathStart(uri);
  return start >= 0 && uri.size() - start <= 1;
}

std::optional<QByteArray> LocationParent(QByteArrayView uri) {
  const qsizetype start = PathStart(uri);
  if (start < 0 || uri.size() - start <= 1) return std::nullopt;
  const qsizetype slash = uri.lastIndexOf('/');
  if (slash <= start) return LocationRoot(uri);
  return uri.first(slash).toByteArray();
}

// The name is raw, not escaped: a '%' in it becomes "%25". A canonical root already ends in a
// slash and other folders do not, hence the test.
QByteArray LocationChild(QByteArrayView uri, QByteArrayView rawName) {
  QByteArray out = uri.toByteArray();
  if (!out.endsWith('/')) out += '/';
  out += EncodeSegment(rawName);
  return out;
}

QByteArray LocationBaseName(QByteArrayView uri) {
  const qsizetype start = PathStart(uri);
  if (start < 0 || uri.size() - start <= 1) return {};
  const qsizetype slash = uri.lastIndexOf('/');
  return QByteArray::fromPercentEncoding(uri.sliced(slash + 1).toByteArray());
}

QString LocationShownName(QByteArrayView uri) {
  if (!IsLocationRoot(uri)) return QString::fromUtf8(LocationBaseName(uri));
  const QByteArray scheme = LocationScheme(uri);
  if (scheme == "trash") return QStringLiteral("Trash");
  if (scheme == "recent") return QStringLiteral("Recent");
  if (scheme == "network") return QStringLiteral("Network");
  if (scheme == "computer") return QStringLiteral("Computer");
  if (scheme == "archive") {
    // The authority is the archive's own URI, escaped twice.
    const QByteArray inner = QByteArray::fromPercentEncoding(
        QByteArray::fromPercentEncoding(LocationRoot(uri).mid(scheme.size() + 3).chopped(1)));
    const std::optional<QByteArray> path = FileUrlToPath(inner);
    if (path) {
      const qsizetype slash = path->lastIndexOf('/');
      return QString::fromUtf8(path->mid(slash + 1));
    }
    return QString::fromUtf8(inner);
  }
  // Drops the "://" in front and the slash LocationRoot adds. The last '@' ends the user part, and
  // a port stays: "u@h:22" gives "h:22".
  QByteArray host = LocationRoot(uri).mid(scheme.size() + 3).chopped(1);
  if (const qsizetype at = host.lastIndexOf('@'); at >= 0) host = host.mid(at + 1);
  return QString::fromUtf8(QByteArray::fromPercentEncoding(host));
}

QString LocationShownUri(QByteArrayView uri) {
  const qsizetype start = PathStart(uri);
  if (start < 0) return QString::fromUtf8(uri);
  // An archive's folder by the archive's path and the path inside it
  // ("archive:///tmp/a.zip/inner"), not by its file URI escaped twice.
  if (LocationScheme(uri) == "archive" && start > 10) {
    const QByteArray fileUrl = QByteArray::fromPercentEncoding(
        QByteArray::fromPercentEncoding(uri.sliced(10, start - 10).toByteArray()));
    if (const std::optional<QByteArray> file = FileUrlToPath(fileUrl)) {
      const QByteArray inside = QByteArray::fromPercentEncoding(uri.sliced(start).toByteArray());
      const QByteArray shown = "archive://" + *file + inside;
      const QString text = QString::fromUtf8(shown);
      // The short form is used only if it reads back to the same folder. It does not when a
      // directory on the way has an archive's name: "/tmp/x.zip/b.tar" would be cut after "x.zip".
      if (text.toUtf8() == shown && ArchiveUriFromShown(shown) == CanonicalLocationUri(uri))
        return text;
    }
  }
  const QByteArray path = QByteArray::fromPercentEncoding(uri.sliced(start).toByteArray());
  const QString text = QString::fromUtf8(path);
  // Bytes that are not UTF-8 stay escaped: the text must name the same item.
  if (text.toUtf8() != path) return QString::fromUtf8(uri);
  return QString::fromUtf8(uri.first(start)) + text;
}

std::optional<QByteArray> ArchiveUriFromShown(QByteArrayView text) {
  if (!text.startsWith("archive:///")) return std::nullopt;
  // Dropping 10 bytes keeps the path's leading slash. Segments are taken as raw names, not
  // decoded, since LocationShownUri has already undone the escapes.
  const QList<QByteArray> segments = text.sliced(10).toByteArray().split('/');
  // The first segment that names an archive ends the archive's path.
  QByteArray file;
  qsizetype i = 0;
  for (; i < segments.size(); ++i) {
    if (segments[i].isEmpty()) continue;
    file += '/' + segments[i];
    if (IsBrowsableArchiveName(segments[i])) break;
  }
  if (i >= segments.size()) return std::nullopt;
  QByteArray uri = ArchiveUriForPath(file);
  for (++i; i < segments.size(); ++i)
    if (!segments[i].isEmpty()) uri = LocationChild(uri, segments[i]);
  // LocationChild leaves dots as they are, so ".." in the inner part is resolved here, or rejected
  // when it would climb out of the archive.
  return CanonicalLocationUri(uri);
}

QByteArray ArchiveUriForPath(QByteArrayView rawPath) {
  const QByteArray inner = PathToFileUrl(rawPath);
  // Escaping hides the file URL's own slashes, the first of which would otherwise end the
  // authority for PathStart. A blank in the path, escaped once already by PathToFileUrl, ends up
  // as "%252520".
  return "archive://" + inner.toPercentEncoding().toPercentEncoding() + '/';
}

namespace {

// The length of the archive ending `rawName` has, 0 for none. Longer
// endings first: "a.tar.gz" ends in ".tar.gz", not only ".gz".
qsizetype ArchiveEnding(QByteArrayView rawName) {
  static const char* const kEndings[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".zip",
                                         ".tar",    ".tgz",     ".tbz2",   ".txz",     ".7z",
                                         ".iso",    ".cpio",    ".jar",    ".rar"};
  const QByteArray lower = rawName.toByteArray().toLower();
  for (const char* e : kEndings) {
    const qsizetype n = qsizetype(qstrlen(e));
    // A name that is nothing but an ending, such as ".zip", does not count, so the stem of an
    // archive's name is not empty.
    if (lower.endsWith(e) && lower.size() > n) return n;
  }
  return 0;
}

}  // namespace

bool IsBrowsableArchiveName(QByteArrayView rawName) {
  return ArchiveEnding(rawName) > 0;
}

QByteArray ArchiveStem(QByteArrayView rawName) {
  return rawName.first(rawName.size() - ArchiveEnding(rawName)).toByteArray();
}
