// A thumbnail in the shared cache, written by any program (or planted): read
// as the panes read it, under a cache folder of the target's own.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>

#include "FuzzApplication.h"
#include "platform/shell/thumbs/ThumbnailCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  static QTemporaryDir* cache = [] {
    auto* dir = new QTemporaryDir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->path()));
    QDir().mkpath(dir->path() + QStringLiteral("/thumbnails/normal"));
    return dir;
  }();
  (void)cache;
  const QByteArray uri = "file:///tmp/hexapane-fuzz/picture.jpg";
  const QByteArray path = thumbcache::ThumbPath(uri, thumbcache::Flavor::Normal);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == ssize_t(size);
  ::close(fd);
  if (!written) return 0;
  (void)thumbcache::Read(uri, 1500000000, 1234, thumbcache::Flavor::Normal);
  (void)thumbcache::Read(uri, 1500000000, -1, thumbcache::Flavor::Normal);
  return 0;
}
