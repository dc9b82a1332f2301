// Copy throughput of the file-operation queue against `cp -a` on the same
// trees in one run: one 512 MB file, and 10,000 small files in 100 folders;
// then 10,000 files moved within the disk. Each copy is timed three times,
// ours and cp's in turn, and the best of each counts (a shared machine is
// noisy). Each copy is removed as soon as it is timed, so that its pages are
// dropped rather than written back during the next run; nothing is synced,
// so the trees mostly never reach the disk and go again quickly. Beside the
// small copy: what the copies' journal of their temporaries costs (a line a
// folder) against a line a file, plain and flushed, and the start-up
// clean-up of a journal a killed copy of that tree left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Temporaries.h"

namespace {

constexpr qint64 kLargeSize = 512LL << 20;
constexpr int kSmallFolders = 100;
constexpr int kSmallPerFolder = 100;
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

void Remove(const QByteArray& path) {
  QProcess rm;
  rm.start(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(path)});
  rm.waitForFinished(-1);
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

void Print(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", name, value, unit);
  std::fflush(stdout);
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_fileops-XXXXXX"));
  if (!tmp.isValid()) qFatal("no temporary folder");
  const QByteArray root = QFile::encodeName(tmp.path());
  qputenv("XDG_STATE_HOME", root + "/state");  // the copies' journals
  const QByteArray src = root + "/src", ours = root + "/ours", theirs = root + "/cp";
  for (const QByteArray& d : {src, ours, theirs}) ::mkdir(d.constData(), 0755);

  // One large file.
  WriteFile(src + "/large.bin", kLargeSize, 'L');
  // 10,000 small files of 1 to 8 KB.
  const QByteArray small = src + "/small";
  ::mkdir(small.constData(), 0755);
  qint64 smallBytes = 0;
  for (int d = 0; d < kSmallFolders; ++d) {
    const QByteArray dir = small + "/d" + QByteArray::number(d);
    ::mkdir(dir.constData(), 0755);
    for (int f = 0; f < kSmallPerFolder; ++f) {
      const qint64 size = 1024 * (1 + (d * kSmallPerFolder + f) % 8);
      WriteFile(dir + "/f" + QByteArray::number(f) + ".txt", size, char('a' + f % 26));
      smallBytes += size;
    }
  }

  auto best = [](double a, double b) { return a < 0 ? b : std::min(a, b); };
  double oursLarge = -1, cpLarge = -1, oursSmall = -1, cpSmall = -1;
  for (int round = 0; round < kRounds; ++round) {
    // Alternate who goes first, so that neither always meets a warmer cache.
    const bool oursFirst = round % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool mine = (turn == 0) == oursFirst;
      if (mine) {
        oursLarge = best(oursLarge, Ours(FileOpKind::Copy, {src + "/large.bin"}, ours));
        Remove(ours + "/large.bin");
      } else {
        cpLarge = best(cpLarge, Cp(src + "/large.bin", theirs + "/large.bin"));
        Remove(theirs + "/large.bin");
      }
      if (mine) {
        oursSmall = best(oursSmall, Ours(FileOpKind::Copy, {small}, ours));
        Remove(ours + "/small");
      } else {
        cpSmall = best(cpSmall, Cp(small, theirs + "/small"));
        Remove(theirs + "/small");
      }
    }
  }
  const double mb = kLargeSize / double(1 << 20);
  const int files = kSmallFolders * kSmallPerFolder;
  Print("copy_large_ours", mb / (oursLarge / 1000), "MB/s");
  Print("copy_large_cp", mb / (cpLarge / 1000), "MB/s");
  Print("copy_small_ours", files / (oursSmall / 1000), "files/s");
  Print("copy_small_cp", files / (cpSmall / 1000), "files/s");
  Print("copy_small_bytes", smallBytes / double(1 << 20), "MB");
  std::printf("RATIO copy_large_vs_cp %.3f\n", cpLarge / oursLarge);
  std::printf("RATIO copy_small_vs_cp %.3f\n", cpSmall / oursSmall);

  // The journal as the copies write it, and a line a file instead.
  double perFolder = -1, perFile = -1;
  for (int round = 0; round < kRounds; ++round) {
    perFolder = best(perFolder, AppendMs(root + "/journal", kSmallFolders + 1, false));
    perFile = best(perFile, AppendMs(root + "/journal", files, false));
  }
  // Flushed lines are slow: a hundred tell the rate.
  const double flushed = AppendMs(root + "/journal", 100, true) / 100 * files;
  Print("journal_small_line_a_folder", perFolder, "ms");
  Print("journal_small_line_a_file", perFile, "ms");
  Print("journal_small_line_a_file_flushed", flushed, "ms");
  std::printf("RATIO journal_line_a_file_of_small_copy %.4f\n", perFile / oursSmall);
  std::printf("RATIO journal_line_a_file_flushed_of_small_copy %.3f\n", flushed / oursSmall);
  Print("cleanup_small_killed_copy", CleanupMs(small), "ms");

  // 10,000 files moved within the disk, named one by one: 10,000 renames.
  QList<QByteArray> sources;
  const QByteArray flat = root + "/flat", moved = root + "/moved";
  ::mkdir(flat.constData(), 0755);
  ::mkdir(moved.constData(), 0755);
  for (int i = 0; i < files; ++i) {
    const QByteArray path = flat + "/f" + QByteArray::number(i);
    WriteFile(path, 16, 'm');
    sources.append(path);
  }
  const double moveMs = Ours(FileOpKind::Move, sources, moved);
  Print("move_small_within_disk", moveMs, "ms");
  Print("move_small_within_disk_rate", files / (moveMs / 1000), "files/s");
  Remove(root);
  return 0;
}
