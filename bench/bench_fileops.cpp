// Copy throughput against `cp -a` on the same trees in one run, twice over:
// the file-operation queue alone, and the program's own path, a paste in a
// pane (Ctrl+V, through the pane's commands, with the progress window
// attached) until the last pasted file shows under its real name in that
// pane. Trees: one 1 GB file, 10,000 small files (1 to 8 KB; in 100
// folders for the queue, in one folder for the panes, so that every file
// must show), and a 1 GB sparse file holding 16 MB of data. Then 10,000
// files moved within the disk. Each copy is timed three times, ours and
// cp's in turn, and the best of each counts (a shared machine is noisy);
// the load average is printed beside them. Each copy is removed as soon as
// it is timed, so that its pages are dropped rather than written back
// during the next run; nothing is synced, so the trees mostly never reach
// the disk and go again quickly. Beside the small copy: what the copies'
// journal of their temporaries costs (a line a folder) against a line a
// file, plain and flushed, and the start-up clean-up of a journal a killed
// copy of that tree left. RATIO lines are ours / cp's: below 1 is faster.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Temporaries.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/FileOpsHost.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

constexpr qint64 kLargeSize = 1LL << 30;
constexpr qint64 kSparseSize = 1LL << 30;
constexpr int kSparseExtents = 16;  // of 1 MB each
constexpr int kSmallFolders = 100;
constexpr int kSmallPerFolder = 100;
constexpr int kSmallFiles = kSmallFolders * kSmallPerFolder;
constexpr int kRounds = 3;

void WriteFile(const QByteArray& path, qint64 size, char fill) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) qFatal("cannot write %s", path.constData());
  QByteArray block(qint64(std::min<qint64>(size, 8 << 20)), fill);
  for (qint64 left = size; left > 0;) {
    const qint64 n = std::min<qint64>(left, block.size());
    if (::write(fd, block.constData(), size_t(n)) != n)
      qFatal("short write to %s", path.constData());
    left -= n;
  }
  ::close(fd);
}

// 1 GB with a megabyte of data every 64 MB, the rest holes.
void WriteSparse(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) qFatal("cannot write %s", path.constData());
  const QByteArray block(1 << 20, 'S');
  for (int i = 0; i < kSparseExtents; ++i)
    if (::pwrite(fd, block.constData(), size_t(block.size()),
                 off_t(i) * (kSparseSize / kSparseExtents)) != block.size())
      qFatal("short write to %s", path.constData());
  if (::ftruncate(fd, kSparseSize) != 0) qFatal("cannot size %s", path.constData());
  ::close(fd);
}

qint64 SmallSize(int i) {
  return 1024 * (1 + i % 8);
}

void Remove(const QByteArray& path) {
  QProcess rm;
  rm.start(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(path)});
  rm.waitForFinished(-1);
}

void MakeDir(const QByteArray& path) {
  if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
    qFatal("cannot make %s", path.constData());
}

// Milliseconds for our copy (or move) of `sources` into `dest`.
double Ours(FileOpKind kind, const QList<QByteArray>& sources, const QByteArray& dest) {
  FileOperations ops;
  QEventLoop loop;
  bool ok = false;
  QObject::connect(&ops, &FileOperations::finished, &loop, [&](quint64, const FileOpResult& r) {
    ok = r.Ok();
    loop.quit();
  });
  QElapsedTimer clock;
  clock.start();
  FileOpRequest request;
  request.kind = kind;
  request.sources = sources;
  request.destDir = dest;
  ops.Start(request);
  loop.exec();
  const double ms = clock.nsecsElapsed() / 1e6;
  if (!ok) qFatal("our operation failed");
  return ms;
}

// Milliseconds for `cp -a` of `source` to `dest` (a folder's contents when
// `source` ends in "/.").
double Cp(const QByteArray& source, const QByteArray& dest) {
  QProcess cp;
  QElapsedTimer clock;
  clock.start();
  cp.start(QStringLiteral("cp"),
           {QStringLiteral("-a"), QFile::decodeName(source), QFile::decodeName(dest)});
  cp.waitForFinished(-1);
  const double ms = clock.nsecsElapsed() / 1e6;
  if (cp.exitCode() != 0) qFatal("cp -a failed: %s", cp.readAllStandardError().constData());
  return ms;
}

bool Listed(TVirtualExplorerListviewEx& lv) {
  return !lv.Model()->IsLoading() && !lv.Model()->IsSorting();
}

// The program's path: a source and a destination pane side by side,
// watched as the program watches them; the files `names` of the source
// pane's folder are copied to the clipboard there and pasted in the
// destination pane. Milliseconds from the paste to the moment the
// destination pane shows every one of them.
double ThroughPanes(const QByteArray& srcDir, const QList<QByteArray>& names,
                    const QByteArray& destDir) {
  QWidget window;
  window.resize(1200, 700);
  AttachFileOperationsWindow(&window);
  TVirtualExplorerListviewEx source(&window), dest(&window);
  source.SetBounds(0, 0, 600, 700);
  dest.SetBounds(600, 0, 600, 700);
  source.SetViewStyle(vsxReport);
  dest.SetViewStyle(vsxReport);
  window.show();
  source.BrowseTo(TNamespace::FromPath(QFile::decodeName(srcDir)));
  dest.BrowseTo(TNamespace::FromPath(QFile::decodeName(destDir)));
  source.SetActive(true);
  dest.SetActive(true);
  if (!bench::Until(
          [&] { return Listed(source) && Listed(dest) && ChangeNotifier()->IsWatching(destDir); }))
    qFatal("the panes did not list their folders");
  QList<TNamespace> items;
  for (const QByteArray& n : names)
    items << TNamespace::FromPath(QFile::decodeName(srcDir + '/' + n));
  source.Controller()->SelectItems(items);
  if (source.Controller()->SelectedCount() != names.size()) qFatal("the pane did not select them");
  source.Commands()->CopyToClipboard(false);
  FileOperations* ops = ProgramFileOperations();
  bool ok = true;
  const auto done = QObject::connect(ops, &FileOperations::finished,
                                     [&](quint64, const FileOpResult& r) { ok = r.Ok(); });
  QElapsedTimer clock;
  clock.start();
  if (!dest.Commands()->Paste()) qFatal("nothing to paste");
  FolderModel* model = dest.Model();
  // Every name among the rows (looked at once all could be there: a look
  // by name goes through the rows).
  const auto shown = [&] {
    const int rows = model->rowCount();
    if (rows < names.size()) return false;
    QSet<QByteArray> there;
    there.reserve(rows);
    for (int r = 0; r < rows; ++r) there.insert(model->ItemRawName(model->index(r, 0)));
    for (const QByteArray& n : names)
      if (!there.contains(n)) return false;
    return true;
  };
  if (!bench::Until([&] { return shown() && ops->Pending() == 0; }))
    qFatal("the paste did not show");
  const double ms = clock.nsecsElapsed() / 1e6;
  QObject::disconnect(done);
  if (!ok) qFatal("the paste failed");
  return ms;
}

void Print(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", name, value, unit);
  std::fflush(stdout);
}

void Ratio(const char* name, double ours, double theirs) {
  std::printf("RATIO %s %.3f\n", name, ours / theirs);
  std::fflush(stdout);
}

double LoadAverage() {
  double load[1] = {0};
  return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Milliseconds for `lines` journal lines appended (each flushed when `sync`).
double AppendMs(const QByteArray& journal, int lines, bool sync) {
  const int fd =
      ::open(journal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) qFatal("cannot write %s", journal.constData());
  const QByteArray line = QByteArray("/home/user/Projects/destination/d42/f1234.txt") + '\n';
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < lines; ++i) {
    if (::write(fd, line.constData(), size_t(line.size())) != line.size()) qFatal("short write");
    if (sync) ::fdatasync(fd);
  }
  const double ms = clock.nsecsElapsed() / 1e6;
  ::close(fd);
  return ms;
}

// Milliseconds for the start-up clean-up of a journal naming the small
// tree's folders, each holding a temporary a killed copy left.
double CleanupMs(const QByteArray& tree) {
  const QByteArray journals = temporaries::JournalDir();
  QProcess::execute(QStringLiteral("mkdir"), {QStringLiteral("-p"), QFile::decodeName(journals)});
  QByteArray lines;
  for (int d = 0; d < kSmallFolders; ++d) {
    const QByteArray dir = tree + "/d" + QByteArray::number(d);
    WriteFile(dir + '/' + temporaries::NewTemporaryName(), 4096, 'p');
    lines += dir + '\n';
  }
  // A pid that cannot be: the process is gone.
  WriteFile(journals + "/4194305_1_0_0", 0, 0);
  const int fd = ::open((journals + "/4194305_1_0_0").constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::write(fd, lines.constData(), size_t(lines.size())) != lines.size())
    qFatal("cannot write the journal");
  ::close(fd);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ++now.tv_sec;
  const std::atomic<bool> never{false};
  QElapsedTimer clock;
  clock.start();
  const temporaries::CleanupReport report = temporaries::CleanUp(journals, now, never);
  const double ms = clock.nsecsElapsed() / 1e6;
  if (report.removed.size() != kSmallFolders) qFatal("the clean-up missed temporaries");
  return ms;
}

double Best(double a, double b) {
  return a < 0 ? b : std::min(a, b);
}

// One comparison, ours against cp's, best of the rounds.
struct Pair {
  double ours = -1, cp = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the main window sets it.
  VirtualShellNotifyRefreshRate = 250;
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_fileops-XXXXXX"));
  if (!tmp.isValid()) qFatal("no temporary folder");
  const QByteArray root = QFile::encodeName(tmp.path());
  qputenv("XDG_STATE_HOME", root + "/state");  // the copies' journals
  const QByteArray src = root + "/src", ours = root + "/ours", theirs = root + "/cp";
  for (const QByteArray& d : {src, ours, theirs}) MakeDir(d);

  // One large file, and a sparse one, each alone in a folder (the panes'
  // sources).
  MakeDir(src + "/large");
  WriteFile(src + "/large/large.bin", kLargeSize, 'L');
  MakeDir(src + "/sparse");
  WriteSparse(src + "/sparse/sparse.img");
  // 10,000 small files of 1 to 8 KB in 100 folders, and in one.
  const QByteArray small = src + "/small", flat = src + "/flat";
  MakeDir(small);
  MakeDir(flat);
  qint64 smallBytes = 0;
  QList<QByteArray> flatNames;
  for (int d = 0; d < kSmallFolders; ++d) {
    const QByteArray dir = small + "/d" + QByteArray::number(d);
    MakeDir(dir);
    for (int f = 0; f < kSmallPerFolder; ++f) {
      const int i = d * kSmallPerFolder + f;
      WriteFile(dir + "/f" + QByteArray::number(f) + ".txt", SmallSize(i), char('a' + f % 26));
      const QByteArray name = "f" + QByteArray::number(i) + ".txt";
      WriteFile(flat + '/' + name, SmallSize(i), char('a' + f % 26));
      flatNames << name;
      smallBytes += SmallSize(i);
    }
  }

  Pair large, smallTree, sparse, paneLarge, paneSmall, paneSparse;
  double loadHigh = 0;
  for (int round = 0; round < kRounds; ++round) {
    loadHigh = std::max(loadHigh, LoadAverage());
    // Alternate who goes first, so that neither always meets a warmer cache.
    const bool oursFirst = round % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool mine = (turn == 0) == oursFirst;
      const QByteArray to = (mine ? ours : theirs) + "/r" + QByteArray::number(round);
      MakeDir(to);
      if (mine) {
        large.ours = Best(large.ours, Ours(FileOpKind::Copy, {src + "/large/large.bin"}, to));
        Remove(to + "/large.bin");
        smallTree.ours = Best(smallTree.ours, Ours(FileOpKind::Copy, {small}, to));
        Remove(to + "/small");
        sparse.ours = Best(sparse.ours, Ours(FileOpKind::Copy, {src + "/sparse/sparse.img"}, to));
        Remove(to + "/sparse.img");
        MakeDir(to + "/pane");
        paneLarge.ours =
            Best(paneLarge.ours, ThroughPanes(src + "/large", {"large.bin"}, to + "/pane"));
        Remove(to + "/pane/large.bin");
        paneSparse.ours =
            Best(paneSparse.ours, ThroughPanes(src + "/sparse", {"sparse.img"}, to + "/pane"));
        Remove(to + "/pane");
        MakeDir(to + "/flat");
        paneSmall.ours = Best(paneSmall.ours, ThroughPanes(flat, flatNames, to + "/flat"));
      } else {
        large.cp = Best(large.cp, Cp(src + "/large/large.bin", to + "/large.bin"));
        Remove(to + "/large.bin");
        smallTree.cp = Best(smallTree.cp, Cp(small, to + "/small"));
        Remove(to + "/small");
        sparse.cp = Best(sparse.cp, Cp(src + "/sparse/sparse.img", to + "/sparse.img"));
        Remove(to + "/sparse.img");
        MakeDir(to + "/flat");
        // The panes' copies against the same copies by cp: the files
        // themselves into a folder that is there.
        paneSmall.cp = Best(paneSmall.cp, Cp(flat + "/.", to + "/flat"));
      }
      Remove(to);
    }
    loadHigh = std::max(loadHigh, LoadAverage());
  }
  // The panes' large and sparse copies are the same single-file copies
  // cp made above.
  paneLarge.cp = large.cp;
  paneSparse.cp = sparse.cp;

  const double mb = kLargeSize / double(1 << 20);
  Print("load_average_highest", loadHigh, "");
  Print("copy_large_ours", mb / (large.ours / 1000), "MB/s");
  Print("copy_large_cp", mb / (large.cp / 1000), "MB/s");
  Print("copy_small_ours", kSmallFiles / (smallTree.ours / 1000), "files/s");
  Print("copy_small_cp", kSmallFiles / (smallTree.cp / 1000), "files/s");
  Print("copy_small_bytes", smallBytes / double(1 << 20), "MB");
  Print("copy_sparse_ours", sparse.ours, "ms");
  Print("copy_sparse_cp", sparse.cp, "ms");
  Ratio("copy_large_vs_cp", large.ours, large.cp);
  Ratio("copy_small_vs_cp", smallTree.ours, smallTree.cp);
  Ratio("copy_sparse_vs_cp", sparse.ours, sparse.cp);
  Print("paste_large_to_shown_ours", paneLarge.ours, "ms");
  Print("paste_large_cp", paneLarge.cp, "ms");
  Print("paste_small_to_shown_ours", paneSmall.ours, "ms");
  Print("paste_small_cp", paneSmall.cp, "ms");
  Print("paste_sparse_to_shown_ours", paneSparse.ours, "ms");
  Print("paste_sparse_cp", paneSparse.cp, "ms");
  Ratio("paste_large_to_shown_vs_cp", paneLarge.ours, paneLarge.cp);
  Ratio("paste_small_to_shown_vs_cp", paneSmall.ours, paneSmall.cp);
  Ratio("paste_sparse_to_shown_vs_cp", paneSparse.ours, paneSparse.cp);

  // The journal as the copies write it, and a line a file instead.
  double perFolder = -1, perFile = -1;
  for (int round = 0; round < kRounds; ++round) {
    perFolder = Best(perFolder, AppendMs(root + "/journal", kSmallFolders + 1, false));
    perFile = Best(perFile, AppendMs(root + "/journal", kSmallFiles, false));
  }
  // Flushed lines are slow: a hundred tell the rate.
  const double flushed = AppendMs(root + "/journal", 100, true) / 100 * kSmallFiles;
  Print("journal_small_line_a_folder", perFolder, "ms");
  Print("journal_small_line_a_file", perFile, "ms");
  Print("journal_small_line_a_file_flushed", flushed, "ms");
  std::printf("RATIO journal_line_a_file_of_small_copy %.4f\n", perFile / smallTree.ours);
  std::printf("RATIO journal_line_a_file_flushed_of_small_copy %.3f\n", flushed / smallTree.ours);
  Print("cleanup_small_killed_copy", CleanupMs(small), "ms");

  // 10,000 files moved within the disk, named one by one: 10,000 renames.
  QList<QByteArray> sources;
  const QByteArray many = root + "/many", moved = root + "/moved";
  MakeDir(many);
  MakeDir(moved);
  for (int i = 0; i < kSmallFiles; ++i) {
    const QByteArray path = many + "/f" + QByteArray::number(i);
    WriteFile(path, 16, 'm');
    sources.append(path);
  }
  const double moveMs = Ours(FileOpKind::Move, sources, moved);
  Print("move_small_within_disk", moveMs, "ms");
  Print("move_small_within_disk_rate", kSmallFiles / (moveMs / 1000), "files/s");
  Remove(root);
  return 0;
}
