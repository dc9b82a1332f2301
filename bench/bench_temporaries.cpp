// What noting a copy's temporaries costs: a copy of 10,000 small files in
// 100 folders (one journal line a folder, as the copies write it), against
// what one line a file would add (an appended line per file, and the same
// with the flush a power cut would need), and the start-up clean-up of a
// journal left by a killed copy of that tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Temporaries.h"

namespace {

constexpr int kFolders = 100;
constexpr int kPerFolder = 100;
constexpr int kRounds = 3;

void WriteSmall(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, "0123456789abcdef", 16) != 16)
    qFatal("cannot write %s", path.constData());
  ::close(fd);
}

void Remove(const QByteArray& path) {
  QProcess rm;
  rm.start(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(path)});
  rm.waitForFinished(-1);
}

double CopyMs(const QByteArray& source, const QByteArray& dest) {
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
  request.kind = FileOpKind::Copy;
  request.sources = {source};
  request.destDir = dest;
  ops.Start(request);
  loop.exec();
  if (!ok) qFatal("the copy failed");
  return clock.nsecsElapsed() / 1e6;
}

// Milliseconds for `lines` appended lines (each flushed when `sync`).
double AppendMs(const QByteArray& journal, int lines, bool sync) {
  const int fd =
      ::open(journal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) qFatal("cannot write %s", journal.constData());
  const QByteArray line =
      QByteArray("/home/user/Projects/destination/folder-42/file-1234.txt").toPercentEncoding("/") +
      '\n';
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir work, state;
  qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
  const QByteArray root = QFile::encodeName(work.path());
  const QByteArray tree = root + "/tree";
  ::mkdir(tree.constData(), 0755);
  for (int f = 0; f < kFolders; ++f) {
    const QByteArray dir = tree + "/folder-" + QByteArray::number(f);
    ::mkdir(dir.constData(), 0755);
    for (int i = 0; i < kPerFolder; ++i)
      WriteSmall(dir + "/file-" + QByteArray::number(i) + ".txt");
  }
  const int files = kFolders * kPerFolder;

  double copy = 1e300, perFile = 1e300, perFolder = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const QByteArray dest = root + "/dest";
    ::mkdir(dest.constData(), 0755);
    copy = std::min(copy, CopyMs(tree, dest));
    Remove(dest);
    perFile = std::min(perFile, AppendMs(root + "/journal", files, false));
    perFolder = std::min(perFolder, AppendMs(root + "/journal", kFolders + 1, false));
  }
  // Flushed lines are slow enough that a hundred tell the rate.
  const double synced = AppendMs(root + "/journal", 100, true) / 100 * files;

  // A killed copy's leftovers: a journal naming every folder, a temporary in each.
  const QByteArray journals = temporaries::JournalDir();
  QProcess::execute(QStringLiteral("mkdir"), {QStringLiteral("-p"), QFile::decodeName(journals)});
  QByteArray lines;
  for (int f = 0; f < kFolders; ++f) {
    const QByteArray dir = tree + "/folder-" + QByteArray::number(f);
    WriteSmall(dir + '/' + temporaries::NewTemporaryName());
    lines += dir.toPercentEncoding("/") + '\n';
  }
  QFile journal(QFile::decodeName(journals) + QStringLiteral("/4194305_1_0_0"));
  if (!journal.open(QIODevice::WriteOnly) || journal.write(lines) != lines.size())
    qFatal("journal");
  journal.close();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ++now.tv_sec;
  std::atomic<bool> never{false};
  QElapsedTimer clock;
  clock.start();
  const temporaries::CleanupReport report = temporaries::CleanUp(journals, now, never);
  const double cleanup = clock.nsecsElapsed() / 1e6;
  if (report.removed.size() != kFolders) qFatal("the clean-up missed temporaries");

  std::printf("BENCH copy_10000_small_files %.1f ms\n", copy);
  std::printf("BENCH journal_line_per_folder %.3f ms\n", perFolder);
  std::printf("BENCH journal_line_per_file %.3f ms\n", perFile);
  std::printf("BENCH journal_line_per_file_flushed %.1f ms\n", synced);
  std::printf("RATIO journal_line_per_file_of_copy %.4f\n", perFile / copy);
  std::printf("RATIO journal_line_per_file_flushed_of_copy %.2f\n", synced / copy);
  std::printf("BENCH cleanup_100_folders %.2f ms\n", cleanup);
  return 0;
}
