// Comparing two folders against reading them. By names, sizes and dates:
// two folders of 100,000 entries, compared, against listing both with the
// panes' own lister (and against the bare readdir + fstatat floor). By
// content: 1 GB in 1,000 files on each side, compared by hash, against a
// cmp-style reading of both (each pair read block by block and compared,
// one pair after another), from a cold page cache when the machine lets us
// drop it (root), else from memory, as the line says. The longest stall of
// the GUI thread is measured while the comparison runs on its workers.
// Each figure is the best of three runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/BenchSupport.h"
#include "platform/shell/model/FolderCompare.h"
#include "platform/shell/model/FolderLister.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kContentFiles = 1000;
constexpr qint64 kContentFileSize = 1 << 20;  // 1,000 × 1 MiB ≈ 1 GB a side
constexpr int kRuns = 3;

// Files of varied sizes (sparse) with fixed times; the right side differs
// in one name in a hundred, one size in a hundred and one time in a hundred.
void MakeFolder(const QByteArray& dir, bool right) {
  ::mkdir(dir.constData(), 0755);
  for (int i = 0; i < kEntries; ++i) {
    QByteArray name = "file" + QByteArray::number(i) + ".dat";
    if (right && i % 100 == 1) name = "other" + QByteArray::number(i) + ".dat";
    const QByteArray path = dir + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) continue;
    if (::ftruncate(fd, (i % 4000) + (right && i % 100 == 2 ? 1 : 0)) != 0)
      std::perror("ftruncate");
    const time_t t = 1600000000 + i + (right && i % 100 == 3 ? 3600 : 0);
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ::futimens(fd, times);
    ::close(fd);
  }
}

void MakeContent(const QByteArray& dir, bool right) {
  ::mkdir(dir.constData(), 0755);
  std::unique_ptr<char[]> block(new char[kContentFileSize]);
  for (int i = 0; i < kContentFiles; ++i) {
    for (qint64 k = 0; k < kContentFileSize; ++k) block[k] = char((k * 31 + i) & 0xFF);
    // One file in a hundred differs in its last byte only.
    if (right && i % 100 == 7) block[kContentFileSize - 1] ^= 1;
    const QByteArray path = dir + "/part" + QByteArray::number(i) + ".bin";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, block.get(), size_t(kContentFileSize)) != kContentFileSize)
      qFatal("cannot write %s", path.constData());
    const struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ::futimens(fd, times);
    ::close(fd);
  }
}

bool DropCaches() {
  ::sync();
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, "3", 1) == 1;
  ::close(fd);
  return ok;
}

double ListBoth(const QByteArray& a, const QByteArray& b) {
  QElapsedTimer t;
  t.start();
  std::atomic<bool> cancel{false};
  for (const QByteArray& dir : {a, b}) {
    NameStore names;
    FolderRows rows;
    ListDirectory(dir, ListOptions(), names, rows, cancel);
  }
  return double(t.nsecsElapsed()) / 1e6;
}

double FloorBoth(const QByteArray& a, const QByteArray& b) {
  QElapsedTimer t;
  t.start();
  for (const QByteArray& dir : {a, b}) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    DIR* d = ::fdopendir(fd);
    struct stat st {};
    while (const dirent* e = ::readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW);
    }
    ::closedir(d);
  }
  return double(t.nsecsElapsed()) / 1e6;
}

// cmp: both files of each pair read block by block and compared, in turn.
double CmpBoth(const QByteArray& a, const QByteArray& b, int* differing) {
  QElapsedTimer t;
  t.start();
  std::unique_ptr<char[]> x(new char[1 << 20]), y(new char[1 << 20]);
  *differing = 0;
  for (int i = 0; i < kContentFiles; ++i) {
    const QByteArray name = "/part" + QByteArray::number(i) + ".bin";
    const int fa = ::open((a + name).constData(), O_RDONLY);
    const int fb = ::open((b + name).constData(), O_RDONLY);
    bool same = true;
    for (;;) {
      const ssize_t n = ::read(fa, x.get(), 1 << 20);
      const ssize_t m = ::read(fb, y.get(), 1 << 20);
      if (n != m || (n > 0 && std::memcmp(x.get(), y.get(), size_t(n)) != 0)) {
        same = false;
        break;
      }
      if (n <= 0) break;
    }
    if (!same) ++*differing;
    ::close(fa);
    ::close(fb);
  }
  return double(t.nsecsElapsed()) / 1e6;
}

// Our comparison through FolderCompare, as the window runs it, with the
// GUI thread's longest stall meanwhile.
double Ours(const QByteArray& a, const QByteArray& b, bool content, double* stallMs,
            qint64* items) {
  FolderCompare compare;
  bench::StallMeter stall;
  CompareOptions options;
  options.content = content;
  std::shared_ptr<const CompareResult> result;
  QObject::connect(&compare, &FolderCompare::finished,
                   [&](std::shared_ptr<const CompareResult> r) { result = std::move(r); });
  stall.Start();
  QElapsedTimer t;
  t.start();
  compare.Start(a, b, options);
  if (!bench::Until([&] { return bool(result); })) qFatal("the comparison did not end");
  const double ms = double(t.nsecsElapsed()) / 1e6;
  *stallMs = stall.StopMs();
  *items = result->items.size();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/hexapane-bench-compare-XXXXXX"));
  const QByteArray root = QFile::encodeName(tmp.path());
  const QByteArray a = root + "/left", b = root + "/right";
  MakeFolder(a, false);
  MakeFolder(b, true);

  double list = 1e18, floor = 1e18, ours = 1e18, worstStall = 0;
  qint64 items = 0;
  for (int run = 0; run < kRuns; ++run) {
    list = std::min(list, ListBoth(a, b));
    floor = std::min(floor, FloorBoth(a, b));
    double stall = 0;
    ours = std::min(ours, Ours(a, b, false, &stall, &items));
    worstStall = std::max(worstStall, stall);
  }
  std::printf("BENCH compare_100k_names_sizes_dates %.1f ms\n", ours);
  std::printf("BENCH list_both_100k %.1f ms\n", list);
  std::printf("BENCH readdir_fstatat_both_100k %.1f ms\n", floor);
  std::printf("BENCH compare_100k_differing_items %lld items\n", items);
  std::printf("RATIO compare_100k_vs_listing_both %.2f\n", ours / list);
  std::printf("RATIO compare_100k_vs_readdir_fstatat_floor %.2f\n", ours / floor);
  std::printf("BENCH compare_100k_gui_stall_max %.1f ms\n", worstStall);

  const QByteArray ca = root + "/content-left", cb = root + "/content-right";
  MakeContent(ca, false);
  MakeContent(cb, true);
  const bool cold = DropCaches();
  double cmp = 1e18, hashed = 1e18, hashStall = 0;
  int differing = 0;
  qint64 contentItems = 0;
  for (int run = 0; run < kRuns; ++run) {
    if (cold) DropCaches();
    cmp = std::min(cmp, CmpBoth(ca, cb, &differing));
    if (cold) DropCaches();
    double stall = 0;
    hashed = std::min(hashed, Ours(ca, cb, true, &stall, &contentItems));
    hashStall = std::max(hashStall, stall);
  }
  const double gb = 2.0 * kContentFiles * kContentFileSize / 1e9;
  std::printf("BENCH compare_content_1GB_%s %.1f ms\n", cold ? "cold" : "cached", hashed);
  std::printf("BENCH cmp_both_1GB_%s %.1f ms\n", cold ? "cold" : "cached", cmp);
  std::printf("BENCH cmp_read_speed_%s %.2f GB/s\n", cold ? "cold" : "cached", gb / (cmp / 1000));
  std::printf("BENCH compare_content_read_speed_%s %.2f GB/s\n", cold ? "cold" : "cached",
              gb / (hashed / 1000));
  std::printf("BENCH compare_content_differing %lld files (cmp: %d)\n", contentItems, differing);
  std::printf("RATIO compare_content_vs_cmp %.2f\n", hashed / cmp);
  std::printf("BENCH compare_content_gui_stall_max %.1f ms\n", hashStall);
  return 0;
}
