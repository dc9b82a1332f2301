/*
 * Turns image files into pictures bounded by an edge length. Both readers take the stored size
 * first, reject what is too large before reading pixels, ask the plugin for a scaled decode and
 * pass the result through FitImage. Failures come back as a null image.
 */
#include "platform/shell/thumbs/ImageDecode.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>

namespace thumbdecode {

namespace {

QSize FitInto(QSize size, int edge) {
  if (size.width() <= edge && size.height() <= edge) return size;
  // A 10000 × 20 strip at edge 256 scales to height 0, so each side is raised to at least 1.
  return size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The 270 degree turn and the mirrored quarter turns contain this bit too, so one test covers
// them.
bool Transposes(QImageIOHandler::Transformations t) {
  return t.testFlag(QImageIOHandler::TransformationRotate90);
}

// Plugins may return sizes off by a pixel or ignore the scaled size; the
// result must still fit.
QImage FitImage(QImage image, int edge) {
  if (image.width() > edge || image.height() > edge)
    image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace

Decoded DecodeFile(const QByteArray& rawPath, int edge, const std::atomic<bool>& cancelled) {
  Decoded out;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  const int fd = ::open(rawPath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return out;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return out;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  // A hostile header may ask for gigabytes; the plugins refuse beyond this.
  reader.setAllocationLimit(512);
  const QSize stored = reader.size();
  const QByteArray format = reader.format();
  if (!stored.isValid() || stored.isEmpty()) return out;
  const qint64 pixels = qint64(stored.width()) * stored.height();
  if (pixels > (format == "jpeg" ? kMaxJpegPixels : kMaxPixels)) return out;
  // Last look at the flag; the read below runs to its end.
  if (cancelled.load()) return out;
  // This size precedes the EXIF turn, but the box is square, so a quarter turn still fits.
  const QSize target = FitInto(stored, edge);
  if (target != stored) reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull()) return out;
  out.original = Transposes(reader.transformation()) ? stored.transposed() : stored;
  out.image = FitImage(std::move(image), edge);
  return out;
}

QImage ReadPng(const QString& path, int edge) {
  QImageReader reader(path, "png");
  // Makes the reader go by the content instead of the given format, so the check below can fail.
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(64);
  if (reader.format() != "png") return {};
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > 4096 || size.height() > 4096) return {};
  const QSize target = FitInto(size, edge);
  if (target != size) reader.setScaledSize(target);
  QImage image = reader.read();
  return image.isNull() ? image : FitImage(std::move(image), edge);
}

const QStringList& ReadableMimeTypes() {
  static const QStringList types = [] {
    QStringList list;
    for (const QByteArray& m : QImageReader::supportedMimeTypes()) list << QString::fromLatin1(m);
    return list;
  }();
  return types;
}

}  // namespace thumbdecode
