// Launch as a user sees it: the real program, a fresh process (the type
// database not yet read), six panes on a Desktop of 100,000 files. How long
// after the window maps until every pane has painted rows, measured by the
// program's own paint trace (HEXAPANE_TRACE_PAINT, see app/PaintTrace.h).
// Runs on the display in DISPLAY, else on the offscreen platform.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kRuns = 5;

void MakeFiles(const QString& dir, int count) {
  bench::MakeFiles(dir, count);
  for (int i = 0; i < count / 100; ++i) QDir(dir).mkdir(QStringLiteral("folder %1").arg(i));
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Launch {
  double mapped = -1;     // ms from the start of the process
  double firstRows = -1;  // ms after the window mapped: the first pane with rows
  double allRows = -1;    // ... every pane
};

// One launch; the trace's times are the monotonic clock, as QElapsedTimer's.
Launch RunOnce(const QString& program, const QString& home) {
  QDir(home + QStringLiteral("/.config")).removeRecursively();
  QDir(home + QStringLiteral("/.local")).removeRecursively();
  QDir(home + QStringLiteral("/.cache")).removeRecursively();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    env.remove(QLatin1String(v));
  env.insert(QStringLiteral("HEXAPANE_TRACE_PAINT"), QStringLiteral("1"));
  if (!env.contains(QStringLiteral("DISPLAY")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  const qint64 startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  p.start(program, {});
  Launch l;
  qint64 mappedNs = -1;
  QByteArray pending;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30000 && l.allRows < 0) {
    p.waitForReadyRead(100);
    pending += p.readAllStandardError();
    qsizetype nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const QList<QByteArray> f = pending.left(nl).split(' ');
      pending.remove(0, nl + 1);
      if (f.size() < 3 || f[0] != "HEXAPANE_TRACE") continue;
      const qint64 ns = f.last().toLongLong();
      if (f[1] == "mapped") {
        mappedNs = ns;
        l.mapped = double(ns - startNs) / 1e6;
      } else if (f[1] == "rows_painted" && mappedNs >= 0) {
        const double after = double(ns - mappedNs) / 1e6;
        if (f[2] == "1") l.firstRows = after;
        if (f[2] == "6") l.allRows = after;
      }
    }
    if (p.state() == QProcess::NotRunning) break;
  }
  p.kill();
  p.waitForFinished(5000);
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../hexapane");
  if (!QFile::exists(program)) {
    std::fprintf(stderr, "bench_launch: %s not built\n", qPrintable(program));
    return 1;
  }
  QTemporaryDir home;
  if (!home.isValid() || !QDir(home.path()).mkdir(QStringLiteral("Desktop"))) return 1;
  MakeFiles(home.path() + QStringLiteral("/Desktop"), kFiles);
  std::vector<double> mapped, first, all;
  for (int run = 0; run < kRuns; ++run) {
    const Launch l = RunOnce(program, home.path());
    if (l.allRows < 0) {
      std::fprintf(stderr, "bench_launch: run %d: no rows painted in six panes\n", run);
      return 2;
    }
    mapped.push_back(l.mapped);
    first.push_back(l.firstRows);
    all.push_back(l.allRows);
  }
  std::printf("BENCH launch_window_mapped %.1f ms\n", Median(mapped));
  std::printf("BENCH launch_six_panes_100k_first_rows_painted_after_map %.1f ms\n", Median(first));
  std::printf("BENCH launch_six_panes_100k_rows_painted_after_map %.1f ms\n", Median(all));
  return 0;
}
