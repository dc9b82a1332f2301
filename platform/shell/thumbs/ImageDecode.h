#pragma once
// Decoding an image file into a thumbnail with Qt's image plugins: read at
// the target size (JPEG uses libjpeg's scaled DCT decode, which skips most
// of the work), turned by its EXIF orientation. A broken, truncated or
// oversized image gives a null image, never a crash or a long stall.
// Any thread.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <atomic>

namespace thumbdecode {

struct Decoded {
  QImage image;    // at most `edge` × `edge`, upright; null on failure
  QSize original;  // the picture's own size, upright (invalid if unknown)
};

// Images beyond these are not decoded (their type icon shows). JPEG decodes
// scaled, so much larger pictures are cheap.
constexpr qint64 kMaxPixels = 64LL * 1000 * 1000;
constexpr qint64 kMaxJpegPixels = 256LL * 1000 * 1000;

// Decodes the file at `rawPath` to fit `edge` × `edge` (never enlarged).
Decoded DecodeFile(const QByteArray& rawPath, int edge, const std::atomic<bool>& cancelled);
// The same from a PNG file another program wrote (a thumbnailer's output);
// null unless it really is a PNG.
QImage ReadPng(const QString& path, int edge);

// MIME types the image plugins can read.
const QStringList& ReadableMimeTypes();

}  // namespace thumbdecode
