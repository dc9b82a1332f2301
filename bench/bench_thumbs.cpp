// Thumbnail benchmark: 500 generated 1600 × 1200 JPEGs made into 128-pixel
// thumbnails on the bounded pool with this machine's cores: cold into
// memory, cold including the freedesktop cache write, and with the cache
// warm. The scaled decode is compared with a full decode and smooth scale
// of the same files (RATIO). Everything lives in a temporary directory,
// the cache included (XDG_CACHE_HOME).
#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>

#include "platform/shell/thumbs/ThumbnailLoader.h"

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

constexpr int kFiles = 500;
constexpr int kDistinct = 8;
constexpr int kFullDecodeFiles = 100;

// A photo-like picture: gradients, shapes and noise, so that the JPEG is
// about as large as a camera's at this size.
QImage Picture(int seed) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 1600, 1200);
  g.setColorAt(0, QColor::fromHsv(seed * 40 % 360, 180, 230));
  g.setColorAt(1, QColor::fromHsv((seed * 40 + 150) % 360, 200, 90));
  p.fillRect(image.rect(), g);
  QRandomGenerator rng(quint32(seed + 1));
  for (int i = 0; i < 120; ++i) {
    p.setBrush(QColor::fromRgb(rng.generate()));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(rng.bounded(1600), rng.bounded(1200)), rng.bounded(10, 200),
                  rng.bounded(10, 200));
  }
  p.end();
  // A little grain, as a camera's sensor gives.
  for (int y = 0; y < image.height(); y += 4) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); x += 5) line[x] ^= rng.generate() & 0x070707;
  }
  return image;
}

QStringList MakeFiles(const QString& dir) {
  std::vector<QByteArray> encoded;
  for (int i = 0; i < kDistinct; ++i) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(88);
    writer.write(Picture(i));
    encoded.push_back(bytes);
  }
  qint64 total = 0;
  for (const QByteArray& b : encoded) total += b.size();
  std::printf("# average JPEG %lld KB\n", total / qint64(encoded.size()) / 1024);
  QStringList files;
  for (int i = 0; i < kFiles; ++i) {
    const QString path = QStringLiteral("%1/photo %2.jpg").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(encoded[size_t(i % kDistinct)]);
    f.close();
    // Photos taken a while ago: a file written to in the last seconds gets
    // its picture but no place in the cache (it may still be written).
    const struct timespec taken[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), taken, 0);
    files << path;
  }
  return files;
}

// Thumbnails per second for all files through one loader.
double Run(JobPool& pool, const QStringList& files, ThumbnailLoader::Options options, int* made) {
  ThumbnailLoader loader(&pool);
  loader.SetOptions(options);
  QEventLoop loop;
  int done = 0, good = 0;
  QObject::connect(&loader, &ThumbnailLoader::ready,
                   [&](quint64, const QByteArray&, const QImage& image, const QSize&) {
                     good += !image.isNull();
                     if (++done == files.size()) loop.quit();
                   });
  const JobPool::Group group = JobPool::NewGroup();
  QElapsedTimer t;
  t.start();
  for (const QString& f : files)
    loader.Request(group, 0, QFile::encodeName(f), QStringLiteral("image/jpeg"), 128);
  loop.exec();
  const double seconds = t.nsecsElapsed() / 1e9;
  if (made) *made = good;
  return files.size() / seconds;
}

// The same on the same pool without the scaled decode: full size, then a
// smooth scale, the way a decoder without libjpeg's scaling works.
double RunFullDecode(JobPool& pool, const QStringList& files) {
  std::atomic<int> done{0};
  QElapsedTimer t;
  t.start();
  const JobPool::Group group = JobPool::NewGroup();
  for (const QString& f : files) {
    pool.Submit(group, 0, [f, &done](const std::atomic<bool>& cancelled) {
      if (cancelled.load()) return;
      QImageReader reader(f);
      reader.setAutoTransform(true);
      const QImage image = reader.read();
      if (!image.isNull())
        (void)image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      ++done;
    });
  }
  pool.WaitIdle(std::chrono::minutes(5));
  return done.load() / (t.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
  QCoreApplication app(argc, argv);
  const QString photos = dir.filePath(QStringLiteral("photos"));
  QDir().mkpath(photos);
  const QStringList files = MakeFiles(photos);
  const int threads = std::max(2, QThread::idealThreadCount());
  JobPool pool(threads);
  std::printf("# %d files of 1600x1200 JPEG, %d threads\n", int(files.size()), threads);

  // Other programs may share the cores: the CPU time per thumbnail, times
  // the threads, tells what the machine can do when they are free.
  int made = 0;
  double cpu = CpuSeconds();
  const double memory = Run(pool, files, {false, false}, &made);
  const double memoryCpu = CpuSeconds() - cpu;
  std::printf("BENCH thumbs_cold_memory %.0f thumbs/s\n", memory);
  std::printf("BENCH thumbs_cold_memory_cpu %.2f ms/thumb (%.0f thumbs/s on %d free cores)\n",
              memoryCpu * 1000 / files.size(), files.size() * threads / memoryCpu, threads);
  cpu = CpuSeconds();
  const double written = Run(pool, files, {true, true}, nullptr);
  const double writtenCpu = CpuSeconds() - cpu;
  std::printf("BENCH thumbs_cold_with_cache_write %.0f thumbs/s\n", written);
  std::printf(
      "BENCH thumbs_cold_with_cache_write_cpu %.2f ms/thumb (%.0f thumbs/s on %d free cores)\n",
      writtenCpu * 1000 / files.size(), files.size() * threads / writtenCpu, threads);
  const double warm = Run(pool, files, {true, true}, nullptr);
  std::printf("BENCH thumbs_warm_cache %.0f thumbs/s\n", warm);
  // The ratio compares CPU time per thumbnail, which other programs on the
  // machine do not skew as they do the wall clock.
  const QStringList some = files.mid(0, kFullDecodeFiles);
  cpu = CpuSeconds();
  Run(pool, some, {false, false}, nullptr);
  const double scaledCpu = CpuSeconds() - cpu;
  cpu = CpuSeconds();
  const double full = RunFullDecode(pool, some);
  const double fullCpu = CpuSeconds() - cpu;
  std::printf("BENCH thumbs_full_decode %.0f thumbs/s\n", full);
  std::printf("BENCH thumbs_full_decode_cpu %.2f ms/thumb\n", fullCpu * 1000 / some.size());
  std::printf("RATIO thumbs_scaled_vs_full_decode %.2f\n", scaledCpu / fullCpu);
  if (made != files.size()) {
    std::fprintf(stderr, "only %d of %d thumbnails made\n", made, int(files.size()));
    return 1;
  }
  return 0;
}
