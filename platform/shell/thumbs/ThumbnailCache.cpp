#include "platform/shell/thumbs/ThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/shell/core/DirectoryFd.h"

namespace thumbcache {

namespace {

const QString kUriKey = QStringLiteral("Thumb::URI");
const QString kMTimeKey = QStringLiteral("Thumb::MTime");
const QString kSizeKey = QStringLiteral("Thumb::Size");
// A newer version of the decoder tries the files an older one failed on.
const QByteArray kFailDir = "fail/hexapane-0.1";

QByteArray FlavorDir(Flavor f) {
  return f == Flavor::Large ? "large" : "normal";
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

QByteArray EncodePng(QImage image) {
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
QImage ReadMatching(const QByteArray& path, const QByteArray& uri, qint64 mtime, qint64 fileSize) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  constexpr qint64 kMaxThumbBytes = 4 * 1024 * 1024;
  if (file.size() > kMaxThumbBytes) return {};
  QImageReader reader(&file, "png");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > 512 || size.height() > 512) return {};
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
  return f == Flavor::Large ? 256 : 128;
}

Flavor FlavorFor(int edge) {
  return edge <= 128 ? Flavor::Normal : Flavor::Large;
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
  return ReadMatching(ThumbPath(uri, f), uri, mtime, fileSize);
}

bool HasFailure(const QByteArray& uri, qint64 mtime) {
  return !ReadMatching(FailPath(uri), uri, mtime, -1).isNull();
}

bool Write(const QImage& thumb, const QByteArray& uri, qint64 mtime, qint64 fileSize,
           QSize original, Flavor f) {
  if (thumb.isNull()) return false;
  QImage image = thumb;
  image.setText(kUriKey, QString::fromLatin1(uri));
  image.setText(kMTimeKey, QString::number(mtime));
  image.setText(kSizeKey, QString::number(fileSize));
  if (original.isValid()) {
    image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(original.width()));
    image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(original.height()));
  }
  image.setText(QStringLiteral("Software"), QStringLiteral("Hexapane"));
  const QByteArray png = EncodePng(image);
  return !png.isEmpty() && WriteAtomically(ThumbPath(uri, f), png);
}

bool WriteFailure(const QByteArray& uri, qint64 mtime) {
  QImage marker(1, 1, QImage::Format_ARGB32);
  marker.fill(Qt::transparent);
  marker.setText(kUriKey, QString::fromLatin1(uri));
  marker.setText(kMTimeKey, QString::number(mtime));
  marker.setText(QStringLiteral("Software"), QStringLiteral("Hexapane"));
  const QByteArray png = EncodePng(marker);
  return !png.isEmpty() && WriteAtomically(FailPath(uri), png);
}

}  // namespace thumbcache
