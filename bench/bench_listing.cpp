// Listing benchmark: a folder of 100,000 entries and six folders of 10,000,
// listed by FolderModel, by Qt's QFileSystemModel, and by the bare system
// calls (readdir + fstatat) as the floor. Makes its own folders in a
// temporary directory. Peak memory is measured in a fresh child process.
// The 100,000-entry folder is listed in code point order (the C locale) and
// in German order (collation sort keys).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/NameOrder.h"
#include "platform/shell/model/FolderModel.h"

namespace {

// These counts are files only; MakeFolder adds sub-folders on top, so row checks need the larger
// sums worked out in main. The memory child also uses kBigCount as its waiting threshold, so it
// has to be run on a folder of at least that many entries.
constexpr int kBigCount = 100000;
constexpr int kPaneCount = 10000;
constexpr int kPanes = 6;
constexpr int kRuns = 3;

// Files of mixed extensions and sizes (sparse, so that making them is quick)
// and a few sub-folders, like /work/shared/tools/mkfolder makes.
void MakeFolder(const QByteArray& dir, int count) {
  ::mkdir(dir.constData(), 0755);
  static const char* const kExts[] = {"txt", "jpg", "pdf",    "cpp", "h",
                                      "png", "md",  "tar.gz", "odt", "mp3"};
  for (int i = 1; i <= count / 100 + 1; ++i) {
    ::mkdir((dir + "/folder " + QByteArray::number(i)).constData(), 0755);
  }
  // The index in each name keeps the names distinct, and every seventh file gets a name with
  // spaces: 7 gives "Report 7 final.tar.gz", 8 gives "file8.odt".
  for (int i = 0; i < count; ++i) {
    const QByteArray ext = kExts[i % 10];
    const QByteArray name = i % 7 ? "file" + QByteArray::number(i) + "." + ext
                                  : "Report " + QByteArray::number(i) + " final." + ext;
    const int fd = ::open((dir + "/" + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A file that can't be created is skipped without a message; it shows up later as a row count
    // below the expected one.
    if (fd < 0) continue;
    // Sets the length without writing data: file 12345 becomes 2345 bytes long, and sizes stay
    // within 0 to 4999.
    if (::ftruncate(fd, i % 5000) != 0) std::perror("ftruncate");
    ::close(fd);
  }
}

// Times one pass of reading names and a stat of each, with no sorting and nothing kept, and
// returns milliseconds.
double Floor(const QByteArray& dir) {
  QElapsedTimer t;
  t.start();
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
  // The stream takes over the descriptor: fstatat below still uses fd, but closedir is what closes
  // it, so a separate close would be wrong.
  DIR* d = ::fdopendir(fd);
  size_t n = 0;
  struct stat st {};
  while (const dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    // The stat is relative to the open directory, so no path is built per entry, and a symbolic
    // link is measured itself rather than its target.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++n;
  }
  ::closedir(d);
  return double(t.nsecsElapsed()) / 1e6;
}

using bench::StallMeter;

// Times count from just before SetFolder; a time whose signal never came stays 0.
struct OurRun {
  double firstBatchMs = 0, doneMs = 0, stallMs = 0;
  int rows = 0;
};

// Runs one listing to its end in a local event loop. The handlers are connected before SetFolder
// so that no signal is missed, and they must fire from within exec: a quit issued before exec
// starts has no effect.
OurRun ListOurs(const QByteArray& dir) {
  FolderModel model;
  StallMeter stall;
  QEventLoop loop;
  OurRun run;
  QElapsedTimer t;
  QObject::connect(&model, &FolderModel::firstBatch,
                   [&] { run.firstBatchMs = double(t.nsecsElapsed()) / 1e6; });
  QObject::connect(&model, &FolderModel::loadFinished, [&] {
    run.doneMs = double(t.nsecsElapsed()) / 1e6;
    loop.quit();
  });
  // A failed listing must end the loop too, or exec would never return; doneMs then stays 0.
  QObject::connect(&model, &FolderModel::loadFailed, &loop, &QEventLoop::quit);
  stall.Start();
  t.start();
  model.SetFolder(TNamespace::FromPath(dir));
  loop.exec();
  run.stallMs = stall.StopMs();
  run.rows = model.rowCount();
  return run;
}

// Starts a listing in every folder before waiting for any, so that they overlap, and returns the
// time until the last one finishes. The longest stall goes out through stallMs.
double ListSixOurs(const std::vector<QByteArray>& dirs, double* stallMs) {
  std::vector<std::unique_ptr<FolderModel>> models;
  QEventLoop loop;
  int done = 0;
  StallMeter stall;
  QElapsedTimer t;
  for (size_t i = 0; i < dirs.size(); ++i) {
    models.push_back(std::make_unique<FolderModel>());
    QObject::connect(models.back().get(), &FolderModel::loadFinished, [&] {
      // Each model counts once; only the finish that brings the count to the number of folders
      // ends the loop.
      if (++done == int(dirs.size())) loop.quit();
    });
  }
  stall.Start();
  t.start();
  // Building and connecting the models happened above, outside the measured time.
  for (size_t i = 0; i < dirs.size(); ++i) models[i]->SetFolder(TNamespace::FromPath(dirs[i]));
  loop.exec();
  const double ms = double(t.nsecsElapsed()) / 1e6;
  *stallMs = stall.StopMs();
  return ms;
}

// QFileSystemModel: loaded (every row present) and sorted by name.
double ListQfsm(const std::vector<QByteArray>& dirs, int expectedRows) {
  std::vector<std::unique_ptr<QFileSystemModel>> models;
  QElapsedTimer t;
  t.start();
  std::vector<QModelIndex> roots;
  for (const QByteArray& dir : dirs) {
    models.push_back(std::make_unique<QFileSystemModel>());
    // Hidden entries are included and "." and ".." left out, so that the rows can be compared with
    // the expected count.
    models.back()->setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    roots.push_back(models.back()->setRootPath(QString::fromUtf8(dir)));
  }
  // Polls the row counts while letting events through, up to 50 ms a pass; the loop ends only when
  // every folder has enough rows at the same check.
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    bool all = true;
    for (size_t i = 0; i < models.size(); ++i) {
      all = all && models[i]->rowCount(roots[i]) >= expectedRows;
    }
    if (all) break;
    // After the limit the function still sorts and returns its time, so the figure is then a
    // little over 120,000 ms, marked by the printed note.
    if (t.elapsed() > 120000) {
      std::printf("# QFileSystemModel did not finish in 2 minutes\n");
      break;
    }
  }
  // Sorting comes after all rows are present and is part of the returned time, as are the events
  // it leaves queued.
  for (auto& m : models) m->sort(0, Qt::AscendingOrder);
  QCoreApplication::processEvents();
  return double(t.nsecsElapsed()) / 1e6;
}

qint64 PeakRssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // The wanted line looks like "VmHWM:   123456 kB": dropping six characters, trimming and
  // splitting at the space leaves 123456.
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return 0;
}

// In a fresh process: the peak memory added by listing `dir`, per entry.
int MemoryChild(const QByteArray& dir, bool qfsm) {
  // Load what every listing needs (MIME database, icon theme) first, so that
  // the delta is the listing's own.
  {
    // This model is gone before the first reading. The peak never falls, so the later difference
    // shows only growth beyond what the warm-up reached.
    FolderModel warm;
    QEventLoop loop;
    QObject::connect(&warm, &FolderModel::loadFinished, &loop, &QEventLoop::quit);
    warm.SetFolder(TNamespace::FromPath(QByteArray("/")));
    loop.exec();
    warm.index(0, 2).data();
    // The type table loads on a worker; let it finish so that it is not
    // counted as the listing's.
    FileTypes::Instance().TypeOfFile("warm.txt");
  }
  const qint64 before = PeakRssKb();
  int rows = 0;
  std::unique_ptr<FolderModel> ours;
  std::unique_ptr<QFileSystemModel> theirs;
  if (qfsm) {
    theirs = std::make_unique<QFileSystemModel>();
    const QModelIndex root = theirs->setRootPath(QString::fromUtf8(dir));
    while (theirs->rowCount(root) < kBigCount)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    theirs->sort(0);
    rows = theirs->rowCount(root);
  } else {
    ours = std::make_unique<FolderModel>();
    QEventLoop loop;
    QObject::connect(ours.get(), &FolderModel::loadFinished, &loop, &QEventLoop::quit);
    ours->SetFolder(TNamespace::FromPath(dir));
    loop.exec();
    rows = ours->rowCount();
  }
  // Read while the model is still alive, after its rows were counted.
  const qint64 after = PeakRssKb();
  // Kilobytes become whole bytes per entry: a growth of 20,000 kB over 101,001 rows prints 202.
  // With no rows it prints -1 instead of dividing by zero.
  std::printf("%lld\n", rows > 0 ? (after - before) * 1024 / rows : -1LL);
  return 0;
}

// Runs this same program again with a mode, a folder and a locale, and reads the single number it
// prints. The child must print nothing else on standard output, since text that isn't a number
// converts to 0.
double MeasureMemory(const QByteArray& dir, bool qfsm,
                     const QString& locale = QStringLiteral("C")) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {qfsm ? QStringLiteral("--memory-qfsm") : QStringLiteral("--memory"),
               QString::fromUtf8(dir), locale});
  child.waitForFinished(300000);
  return child.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is built, which picks the platform then. A platform or
  // display already chosen is left alone.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  SetNameOrderLocale(QLocale::c());
  // Four arguments, counting the program's name, mark a memory child. It takes its name order from
  // the last one and leaves before any test folders are made.
  if (args.size() == 4 && args[1].startsWith(QLatin1String("--memory"))) {
    SetNameOrderLocale(QLocale(args[3]));
    return MemoryChild(args[2].toUtf8(), args[1] == QLatin1String("--memory-qfsm"));
  }

  QTemporaryDir tmp;
  if (!tmp.isValid()) {
    std::fprintf(stderr, "bench_listing: no temporary directory\n");
    return 1;
  }
  const QByteArray root = tmp.path().toUtf8();
  const QByteArray big = root + "/big";
  MakeFolder(big, kBigCount);
  std::vector<QByteArray> panes;
  for (int i = 0; i < kPanes; ++i) {
    panes.push_back(root + "/pane" + QByteArray::number(i));
    MakeFolder(panes.back(), kPaneCount);
  }
  // Files plus sub-folders: 100,000 + 1,000 + 1 = 101,001 here, and 10,101 for each pane. Both
  // must follow the loop bounds in MakeFolder.
  const int bigRows = kBigCount + kBigCount / 100 + 1;
  const int paneRows = kPaneCount + kPaneCount / 100 + 1;

  // Warm the caches once, then take the best of several runs, alternating
  // floor and ours, so that both see the same machine.
  Floor(big);
  ListOurs(big);
  // Times start huge because the smallest is kept; the stall starts at 0 because the largest is
  // kept.
  double floorMs = 1e9, firstMs = 1e9, oursMs = 1e9, stallMs = 0;
  for (int r = 0; r < kRuns; ++r) {
    floorMs = std::min(floorMs, Floor(big));
    const OurRun run = ListOurs(big);
    if (run.rows != bigRows) std::printf("# listed %d rows, expected %d\n", run.rows, bigRows);
    firstMs = std::min(firstMs, run.firstBatchMs);
    oursMs = std::min(oursMs, run.doneMs);
    stallMs = std::max(stallMs, run.stallMs);
  }
  const double qfsmMs = ListQfsm({big}, bigRows);

  // The same in German order, against the floor in the same runs.
  SetNameOrderLocale(QLocale(QStringLiteral("de_DE")));
  // An untimed run, so that first-use costs of the new order stay out of the timed ones.
  ListOurs(big);
  double localeFloorMs = 1e9, localeMs = 1e9;
  for (int r = 0; r < kRuns; ++r) {
    localeFloorMs = std::min(localeFloorMs, Floor(big));
    localeMs = std::min(localeMs, ListOurs(big).doneMs);
  }
  // Back to code point order, so that the six panes are measured like the first listing.
  SetNameOrderLocale(QLocale::c());

  double sixMs = 1e9, sixStall = 0;
  for (int r = 0; r < kRuns; ++r) {
    double s = 0;
    sixMs = std::min(sixMs, ListSixOurs(panes, &s));
    sixStall = std::max(sixStall, s);
  }
  const double sixQfsmMs = ListQfsm(panes, paneRows);

  // Each call has its own process, because a peak reached by one listing would hide the growth of
  // the next.
  const double bytesPerEntry = MeasureMemory(big, false);
  const double qfsmBytesPerEntry = MeasureMemory(big, true);
  const double localeBytesPerEntry = MeasureMemory(big, false, QStringLiteral("de_DE"));

  std::printf("BENCH list100k_floor_ms %.1f ms\n", floorMs);
  std::printf("BENCH list100k_qfsm_ms %.1f ms\n", qfsmMs);
  std::printf("BENCH list100k_first_batch_ms %.1f ms\n", firstMs);
  std::printf("BENCH list100k_ms %.1f ms\n", oursMs);
  std::printf("BENCH list100k_max_stall_ms %.1f ms\n", stallMs);
  std::printf("BENCH list100k_bytes_per_entry %.0f bytes\n", bytesPerEntry);
  std::printf("BENCH list100k_qfsm_bytes_per_entry %.0f bytes\n", qfsmBytesPerEntry);
  // Above 1 means slower than the bare calls: 150 ms against 100 ms prints 1.50.
  std::printf("RATIO list100k_vs_floor %.2f\n", oursMs / floorMs);
  std::printf("RATIO list100k_vs_qfsm %.3f\n", oursMs / qfsmMs);
  std::printf("BENCH list100k_locale_ms %.1f ms\n", localeMs);
  std::printf("BENCH list100k_locale_bytes_per_entry %.0f bytes\n", localeBytesPerEntry);
  std::printf("RATIO list100k_locale_vs_floor %.2f\n", localeMs / localeFloorMs);
  std::printf("BENCH six_panes_10k_ms %.1f ms\n", sixMs);
  std::printf("BENCH six_panes_10k_max_stall_ms %.1f ms\n", sixStall);
  std::printf("BENCH six_panes_10k_qfsm_ms %.1f ms\n", sixQfsmMs);
  std::printf("RATIO six_panes_10k_vs_qfsm %.3f\n", sixMs / sixQfsmMs);
  return 0;
}
