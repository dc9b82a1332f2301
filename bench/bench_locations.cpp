// Remote folders through GVfs against the tools that reach the same server:
// listing a folder of 10,000 files on an SSH server of our own on 127.0.0.1
// (sftp's own `ls -l`, and GIO's `gio list -a` through the same GVfs
// mount), and copying 100 MB to it (scp). The GUI thread's longest stall is
// measured while the pane lists, and while a listing and a copy hang on the
// server stopped (SIGSTOP) until they are stopped (Esc, Cancel).
//
//   BENCH sftp_list_10000_hexapane <ms> ms    RATIO sftp_list_vs_sftp_ls <x>
//   BENCH sftp_list_10000_gio <ms> ms         RATIO sftp_list_vs_gio_list <x>
//   BENCH sftp_copy_100MB_hexapane <ms> ms    RATIO sftp_copy_vs_scp <x>
//   BENCH sftp_dead_server_listing_longest_gui_stall <ms> ms
//   BENCH sftp_dead_server_copy_longest_gui_stall <ms> ms
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "BenchSupport.h"
#include "GvfsSession.h"
#include "SshServer.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/PaneController.h"

namespace {

constexpr int kRuns = 3;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

QStringList SshOptions(const SshServer& ssh, const char* portFlag) {
  return {QString::fromLatin1(portFlag),
          QString::number(ssh.Port()),
          "-o",
          "StrictHostKeyChecking=no",
          "-o",
          "UserKnownHostsFile=/dev/null",
          "-o",
          "LogLevel=ERROR",
          "-o",
          "BatchMode=yes"};
}

double TimeProcess(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!input.isEmpty()) {
    p.write(input);
    p.closeWriteChannel();
  }
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                 p.readAllStandardError().constData());
    return -1;
  }
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  SshServer ssh;  // first: its agent goes into the session's environment
  GvfsSession session;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!ssh.Problem().isEmpty() || !session.Problem().isEmpty()) {
    std::printf("SKIP %s\n", qPrintable(ssh.Problem() + session.Problem()));
    return 0;
  }
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path()) + "/many";
  QDir().mkpath(QFile::decodeName(folder));
  bench::MakeFiles(QFile::decodeName(folder), 10000);
  const QByteArray uri = ssh.Uri(folder);
  const QString user = QString::fromUtf8(uri.mid(7, uri.indexOf('@') - 7));

  // Connected once, as a pane would be before it lists.
  if (session.Gio({"mount", QString::fromUtf8(ssh.Uri("/"))}) != 0) {
    std::printf("SKIP the server could not be mounted\n");
    return 0;
  }

  std::vector<double> ours, stalls, gio, sftp;
  for (int run = 0; run < kRuns; ++run) {
    FolderModel model;
    bool done = false, failed = false;
    QObject::connect(&model, &FolderModel::loadFinished, [&] { done = true; });
    QObject::connect(&model, &FolderModel::loadFailed, [&] { failed = true; });
    bench::StallMeter meter;
    meter.Start();
    QElapsedTimer t;
    t.start();
    model.SetFolder(TNamespace::FromUri(uri));
    bench::Until([&] { return done || failed; });
    ours.push_back(double(t.nsecsElapsed()) / 1e6);
    stalls.push_back(meter.StopMs());
    if (failed || model.rowCount() != 10000) {
      std::fprintf(stderr, "listing failed: %d rows\n", model.rowCount());
      return 1;
    }
    gio.push_back(TimeProcess("gio", {"list", "-a",
                                      "standard::name,standard::type,standard::size,"
                                      "time::modified,unix::mode",
                                      QString::fromUtf8(uri)}));
    sftp.push_back(TimeProcess("sftp",
                               SshOptions(ssh, "-P") + QStringList{"-b", "-", user + "@127.0.0.1"},
                               "ls -l " + folder + "\n"));
  }
  const double o = Median(ours), g = Median(gio), s = Median(sftp);
  std::printf("BENCH sftp_list_10000_hexapane %.1f ms\n", o);
  std::printf("BENCH sftp_list_10000_gio_list %.1f ms\n", g);
  std::printf("BENCH sftp_list_10000_sftp_ls %.1f ms\n", s);
  std::printf("BENCH sftp_list_10000_longest_gui_stall %.1f ms\n",
              *std::max_element(stalls.begin(), stalls.end()));
  std::printf("RATIO sftp_list_vs_gio_list %.2f\n", o / g);
  std::printf("RATIO sftp_list_vs_sftp_ls %.2f\n", o / s);

  // 100 MB to the server, by the one writer and by scp.
  const QByteArray source = QFile::encodeName(dir.path()) + "/big.bin";
  {
    QFile f(QFile::decodeName(source));
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 2654435761u >> 24);
    for (int i = 0; i < 100; ++i) f.write(chunk);
  }
  const QByteArray target = QFile::encodeName(dir.path()) + "/in";
  QDir().mkpath(QFile::decodeName(target));
  std::vector<double> copy, scp;
  FileOperations ops;
  for (int run = 0; run < kRuns; ++run) {
    QFile::remove(QFile::decodeName(target + "/big.bin"));
    std::optional<FileOpResult> finished;
    const auto connection = QObject::connect(&ops, &FileOperations::finished,
                                             [&](quint64, const FileOpResult& r) { finished = r; });
    QElapsedTimer t;
    t.start();
    ops.Copy({source}, ssh.Uri(target));
    bench::Until([&] { return finished.has_value(); });
    copy.push_back(double(t.nsecsElapsed()) / 1e6);
    QObject::disconnect(connection);
    if (!finished->Ok() ||
        QFileInfo(QFile::decodeName(target + "/big.bin")).size() != 100 * (1 << 20)) {
      std::fprintf(stderr, "copy failed\n");
      return 1;
    }
    QFile::remove(QFile::decodeName(target + "/big.bin"));
    scp.push_back(TimeProcess(
        "scp", SshOptions(ssh, "-P") +
                   QStringList{QFile::decodeName(source),
                               user + "@127.0.0.1:" + QFile::decodeName(target) + "/big.bin"}));
  }
  const double c = Median(copy), sc = Median(scp);
  std::printf("BENCH sftp_copy_100MB_hexapane %.1f ms\n", c);
  std::printf("BENCH sftp_copy_100MB_scp %.1f ms\n", sc);
  std::printf("RATIO sftp_copy_vs_scp %.2f\n", c / sc);

  // The server stops answering: a pane lists a folder it has not listed
  // before, then a copy to it is under way. The window's event loop must go
  // on turning while each hangs, and when it is stopped.
  const auto waitMs = [](int ms) {
    QElapsedTimer t;
    t.start();
    bench::Until([&] { return t.elapsed() >= ms; });
  };
  {
    const QByteArray hang = QFile::encodeName(dir.path()) + "/hang";
    QDir().mkpath(QFile::decodeName(hang));
    bench::MakeFiles(QFile::decodeName(hang), 100);
    PaneController pane;
    bench::StallMeter meter;
    meter.Start();
    ssh.Stop();
    pane.BrowseTo(TNamespace::FromUri(ssh.Uri(hang)));
    pane.SetActive(true);
    waitMs(3000);
    const bool hung = pane.Model()->IsLoading();
    pane.StopLoading();
    waitMs(500);
    const double stall = meter.StopMs();
    ssh.Continue();
    if (!hung) std::fprintf(stderr, "the listing did not hang\n");
    std::printf("BENCH sftp_dead_server_listing_longest_gui_stall %.1f ms\n", stall);
  }
  {
    const QByteArray sparse = QFile::encodeName(dir.path()) + "/sparse.bin";
    {
      QFile f(QFile::decodeName(sparse));
      f.open(QIODevice::WriteOnly);
      f.resize(qint64(1) << 30);
    }
    ops.SetProgressInterval(20);
    std::optional<FileOpResult> finished;
    qint64 done = 0;
    QObject::connect(&ops, &FileOperations::finished,
                     [&](quint64, const FileOpResult& r) { finished = r; });
    QObject::connect(&ops, &FileOperations::progressed,
                     [&](quint64, const FileOpProgress& p) { done = p.bytesDone; });
    const quint64 id = ops.Copy({sparse}, ssh.Uri(target));
    bench::Until([&] { return done > 0 || finished.has_value(); });
    bench::StallMeter meter;
    meter.Start();
    ssh.Stop();
    waitMs(3000);
    ops.Cancel(id);
    bench::Until([&] { return finished.has_value(); });
    const double stall = meter.StopMs();
    ssh.Continue();
    if (!finished->cancelled) std::fprintf(stderr, "the copy was not cancelled\n");
    std::printf("BENCH sftp_dead_server_copy_longest_gui_stall %.1f ms\n", stall);
  }
  return 0;
}
