#include "platform/shell/thumbs/ThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/OwnFile.h"

namespace thumbcache {

namespace {

const QString kUriKey = QStringLiteral("Thumb::URI");
const QString kMTimeKey = QStringLiteral("Thumb::MTime");
const QString kSizeKey = QStringLiteral("Thumb::Size");
// A newer version of the decoder tries the files an older one failed on.
const QByteArray kFailDir = "fail/hexapane-0.1";

QByteArray FlavorDir(Flavor f) {
  switch (f) {
    case Flavor::Normal:
      break;
    case Flavor::Large:
      return "large";
    case Flavor::XLarge:
      return "x-large";
    case Flavor::XXLarge:
      return "xx-large";
  }
  return "normal";
}

// The CRC-32 of a PNG chunk's type and data.
quint32 ChunkCrc(const QByteArray& bytes) {
  static const auto table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  quint32 crc = 0xFFFFFFFFu;
  for (const char ch : bytes) crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(QByteArray* out, quint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->append(char((v >> shift) & 0xFF));
}

// The folders from the cache's root down to `dir` that are the user's and
// open to others (another program made them so) become the user's alone.
void TightenFolders(const QByteArray& dir) {
  const QByteArray root = Root();
  if (dir != root && !dir.startsWith(root + '/')) return;
  const auto tighten = [](const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
      ::chmod(path.constData(), st.st_mode & 0700);
  };
  QByteArray path = root;
  tighten(path);
  for (const QByteArray& part : dir.mid(root.size()).split('/')) {
    if (part.isEmpty()) continue;
    path += '/' + part;
    tighten(path);
  }
}

QByteArray Md5Name(const QByteArray& uri) {
  return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

bool WriteAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// Writes `png` to `path` through a temporary name in the same folder, so
// that a reader never sees half a file.
bool WriteAtomically(const QByteArray& path, const QByteArray& png) {
  const qsizetype slash = path.lastIndexOf('/');
  // Private, as the cache asks.
  if (!MakeDirectories(path.left(slash), 0700)) return false;
  TightenFolders(path.left(slash));
  static std::atomic<unsigned> counter{0};
  const QByteArray tmp = path + ".hexapane-" + QByteArray::number(::getpid()) + "-" +
                         QByteArray::number(counter.fetch_add(1)) + ".tmp";
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, png);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(tmp.constData(), path.constData()) != 0) {
    ::unlink(tmp.constData());
    return false;
  }
  return true;
}

// The picture as a PNG without any text of its own: the keys are added
// as tEXt chunks (WithTextChunks).
QByteArray EncodePng(QImage image) {
  for (const QString& key : image.textKeys()) image.setText(key, QString());
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Thumbnails are small and written often: light compression is much
  // quicker and barely larger.
  writer.setQuality(70);
  if (!writer.write(image)) return {};
  return png;
}

// Reads the PNG at `path` if its keys match the file: Thumb::URI and
// Thumb::MTime always, Thumb::Size where both the thumbnail and the caller
// have one (`fileSize` < 0: not known). A thumbnail is at most 512 pixels
// a side, so it is decoded whole: QImage::text() gives every key as
// written (QImageReader::text() would split them at their ':'), wherever
// in the file the writer put it.
QImage ReadMatching(const QByteArray& path, const QByteArray& uri, qint64 mtime, qint64 fileSize,
                    int maxEdge) {
  // Any program writes here: a regular file only, through no link, and of a
  // size a thumbnail has.
  constexpr qint64 kMaxThumbBytes = 16 * 1024 * 1024;
  std::optional<QByteArray> bytes = ReadOwnFile(path, kMaxThumbBytes);
  if (!bytes) return {};
  QBuffer buffer(&*bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // The header's size first: a planted 8000 x 8000 picture is never decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > maxEdge || size.height() > maxEdge) return {};
  QImage image;
  if (!reader.read(&image)) return {};
  if (image.text(kUriKey) != QString::fromLatin1(uri)) return {};
  if (image.text(kMTimeKey).trimmed() != QString::number(mtime)) return {};
  const QString recordedSize = image.text(kSizeKey).trimmed();
  if (fileSize >= 0 && !recordedSize.isEmpty() && recordedSize != QString::number(fileSize))
    return {};
  return image;
}

}  // namespace

int Edge(Flavor f) {
  switch (f) {
    case Flavor::Normal:
      break;
    case Flavor::Large:
      return 256;
    case Flavor::XLarge:
      return 512;
    case Flavor::XXLarge:
      return 1024;
  }
  return 128;
}

Flavor FlavorFor(int edge) {
  if (edge <= 128) return Flavor::Normal;
  if (edge <= 256) return Flavor::Large;
  return edge <= 512 ? Flavor::XLarge : Flavor::XXLarge;
}

QByteArray WithTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& keys) {
  // The signature (8 bytes), then IHDR: length, type, 13 bytes, CRC.
  constexpr qsizetype kAfterHeader = 8 + 4 + 4 + 13 + 4;
  if (png.size() < kAfterHeader || png.mid(12, 4) != "IHDR") return {};
  QByteArray chunks;
  for (const auto& [key, value] : keys) {
    const QByteArray body = "tEXt" + key + '\0' + value;
    AppendBigEndian(&chunks, quint32(body.size() - 4));
    chunks += body;
    AppendBigEndian(&chunks, ChunkCrc(body));
  }
  QByteArray out = png;
  out.insert(kAfterHeader, chunks);
  return out;
}

QByteArray Root() {
  QByteArray base = qgetenv("XDG_CACHE_HOME");
  if (base.isEmpty() || !base.startsWith('/')) base = qgetenv("HOME") + "/.cache";
  while (base.size() > 1 && base.endsWith('/')) base.chop(1);
  return base + "/thumbnails";
}

QByteArray ThumbPath(const QByteArray& uri, Flavor f) {
  return Root() + '/' + FlavorDir(f) + '/' + Md5Name(uri);
}

QByteArray FailPath(const QByteArray& uri) {
  return Root() + '/' + kFailDir + '/' + Md5Name(uri);
}

bool IsInsideCache(const QByteArray& rawPath) {
  const QByteArray root = Root() + '/';
  return rawPath.startsWith(root);
}

QImage Read(const QByteArray& uri, qint64 mtime, qint64 fileSize, Flavor f) {
  return ReadMatching(ThumbPath(uri, f), uri, mtime, fileSize, Edge(f));
}

bool HasFailure(const QByteArray& uri, qint64 mtime) {
  // A failure marker is a picture of a pixel or so.
  return !ReadMatching(FailPath(uri), uri, mtime, -1, 128).isNull();
}

bool Write(const QImage& thumb, const QByteArray& uri, qint64 mtime, qint64 fileSize,
           QSize original, Flavor f) {
  if (thumb.isNull()) return false;
  QList<QPair<QByteArray, QByteArray>> keys = {{"Thumb::URI", uri},
                                               {"Thumb::MTime", QByteArray::number(mtime)},
                                               {"Thumb::Size", QByteArray::number(fileSize)}};
  if (original.isValid()) {
    keys.append({"Thumb::Image::Width", QByteArray::number(original.width())});
    keys.append({"Thumb::Image::Height", QByteArray::number(original.height())});
  }
  keys.append({QByteArray("Software"), QByteArray("Hexapane")});
  const QByteArray png = WithTextChunks(EncodePng(thumb), keys);
  return !png.isEmpty() && WriteAtomically(ThumbPath(uri, f), png);
}

bool WriteFailure(const QByteArray& uri, qint64 mtime) {
  QImage marker(1, 1, QImage::Format_ARGB32);
  marker.fill(Qt::transparent);
  const QByteArray png = WithTextChunks(
      EncodePng(marker),
      {{"Thumb::URI", uri}, {"Thumb::MTime", QByteArray::number(mtime)}, {"Software", "Hexapane"}});
  return !png.isEmpty() && WriteAtomically(FailPath(uri), png);
}

}  // namespace thumbcache
