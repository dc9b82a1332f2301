// The program as users see it, end to end: the real binary on a private
// Xvfb server (with openbox when installed), driven with xdotool, timed by
// its own trace (HEXAPANE_TRACE_PAINT, see app/PaintTrace.h). Beside each
// figure the floor of the same work measured in the same run: readdir and
// fstatat of the same folder in this process. Rounds are interleaved (floor,
// then each scenario), and every figure is the median of the rounds.
//
//   launch_six_100k    six panes on 100,000 entries from launch
//   navigate_100k/1m   one pane navigated to 100,000 / 1,000,000 (Return
//                      in the address box)
//   refresh_all_selected  one pane on 100,000 and on 1,000,000: Ctrl+A, then F5
//   file_created_six_1m   six panes on 1,000,000: a file made from outside
//   memory_per_entry   VmHWM of one pane on 10,000 and on 100,000 entries
// The same launch and refresh again with the accessibility bus on
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), when at-spi2-core is installed.
//
// bench/e2e_accepted.txt holds the last accepted figures; lines more than
// 10% worse are named at the end. `bench_e2e --accept` writes the figures
// of this run there. HEXAPANE_BENCH_RUNS sets the rounds (5),
// HEXAPANE_BENCH_MILLION=0 leaves out the million-entry folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

qint64 Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

qint64 CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// --- the floor ---------------------------------------------------------------

struct FloorRun {
  double ms = 0, cpuMs = 0;
};

// Every entry read and looked at once, as any listing must.
FloorRun Floor(const QByteArray& dir) {
  const qint64 t0 = Now(), c0 = CpuNs();
  DIR* d = opendir(dir.constData());
  size_t n = 0;
  if (d) {
    const int fd = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
        continue;
      struct stat st {};
      if (fstatat(fd, e->d_name, &st, 0) == 0) ++n;
    }
    closedir(d);
  }
  return {double(Now() - t0) / 1e6, double(CpuNs() - c0) / 1e6};
}

// Ctrl+C or a stop: the runs end early and everything made is removed (a
// million files in the temporary folder, the servers) before the exit.
std::atomic<bool> g_interrupted{false};
void Interrupted(int) {
  g_interrupted = true;
}

// The servers and programs started here end with the benchmark, also when
// it is interrupted: no X server is left behind.
void EndsWithBench(QProcess& p) {
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// --- the display -------------------------------------------------------------

class Display {
 public:
  bool Start() {
    for (int n = 120; n < 170; ++n) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
          QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        continue;
      name_ = QStringLiteral(":%1").arg(n);
      EndsWithBench(xvfb_);
      xvfb_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1366x768x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      if (!xvfb_.waitForStarted(5000)) return false;
      for (int i = 0; i < 100 && xvfb_.state() == QProcess::Running; ++i) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) break;
        QThread::msleep(50);
      }
      if (xvfb_.state() != QProcess::Running) continue;
      QThread::msleep(200);
      qputenv("DISPLAY", name_.toLatin1());
      if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        EndsWithBench(wm_);
        wm_.start(QStringLiteral("openbox"), {});
        wm_.waitForStarted(5000);
        QThread::msleep(300);
      }
      return true;
    }
    return false;
  }
  ~Display() {
    for (QProcess* p : {&wm_, &xvfb_}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        p->waitForFinished(3000);
      }
    }
  }

 private:
  QString name_;
  QProcess xvfb_, wm_;
};

// A private session bus with the accessibility bus on it, as a screen
// reader's desktop has.
class AccessibilityBus {
 public:
  bool Start() {
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!QFile::exists(launcher) ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
      return false;
    EndsWithBench(bus_);
    EndsWithBench(launcher_);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address")});
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000)) return false;
    address_ = QString::fromLatin1(bus_.readLine().trimmed());
    if (address_.isEmpty()) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    launcher_.setProcessEnvironment(env);
    launcher_.start(launcher, {QStringLiteral("--launch-immediately")});
    if (!launcher_.waitForStarted(5000)) return false;
    QThread::msleep(500);
    return launcher_.state() == QProcess::Running;
  }
  QString Address() const { return address_; }
  ~AccessibilityBus() {
    for (QProcess* p : {&launcher_, &bus_}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        p->waitForFinished(3000);
      }
    }
  }

 private:
  QProcess bus_, launcher_;
  QString address_;
};

void Xdotool(const QStringList& args) {
  QProcess::execute(QStringLiteral("xdotool"), args);
}

// --- the program -------------------------------------------------------------

struct Event {
  QByteArray kind;
  qint64 ns = 0;
  qint64 value = 0;  // idle: CPU ns; stall: us; rows_painted: n; key: the key
  qint64 cpu = -1;   // CPU ns of the program then (idle, key)
};

class Program {
 public:
  Program(const QString& bin, const QString& home, const QString& a11yBus)
      : bin_(bin), home_(home), a11yBus_(a11yBus) {}
  ~Program() { Stop(); }

  bool Start(int layout, const QStringList& folders) {
    QFile ini(QFileInfo(bin_).absolutePath() + QStringLiteral("/hexapane.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Details, as most users look at a big folder; the window as large as
    // the screen leaves room for.
    QByteArray text = "[Main]\nLayout=" + QByteArray::number(layout) +
                      "\nLeft=0\nTop=0\nRight=1300\nBottom=740\nIsMax=Yes\n";
    for (const char* pane : {"LV11", "LV12", "LV13", "LV21", "LV22", "LV23"})
      text += QByteArray("[") + pane + "]\nViewStyle=3\n";
    ini.write(text);
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM",
                          "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "AT_SPI_BUS_ADDRESS"})
      env.remove(QLatin1String(v));
    env.insert(QStringLiteral("HEXAPANE_TRACE_PAINT"), QStringLiteral("1"));
    if (!a11yBus_.isEmpty()) {
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), a11yBus_);
      env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    } else {
      env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::SeparateChannels);
    p_.setStandardOutputFile(QProcess::nullDevice());
    EndsWithBench(p_);
    started_ = Now();
    p_.start(bin_, folders);
    return p_.waitForStarted(10000);
  }

  void Stop() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.kill();
    p_.waitForFinished(5000);
  }

  qint64 StartedNs() const { return started_; }

  // Reads the trace until `done` holds for an event, or `ms` passed.
  const Event* WaitFor(const std::function<bool(const Event&)>& done, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      for (; seen_ < events_.size(); ++seen_) {
        if (done(events_[seen_])) return &events_[seen_++];
      }
      if (t.elapsed() > ms || p_.state() == QProcess::NotRunning || g_interrupted) return nullptr;
      p_.waitForReadyRead(20);
      Read();
    }
  }
  const Event* WaitForKind(const char* kind, qint64 afterNs, int ms) {
    return WaitFor([&](const Event& e) { return e.kind == kind && e.ns >= afterNs; }, ms);
  }
  // Lets the trace catch up for `ms` (events keep their times).
  void Drain(int ms) {
    WaitFor([](const Event&) { return false; }, ms);
  }

  // The longest late answer of the GUI thread in [from, to].
  // With `beganInside`, only those that began in it.
  double LongestStallMs(qint64 from, qint64 to, bool beganInside = false) const {
    qint64 worst = 0;
    for (const Event& e : events_) {
      // A stall is reported when it ends: it began value us before.
      const qint64 began = e.ns - e.value * 1000;
      if (e.kind == "stall" && (beganInside ? began >= from : e.ns >= from) && began <= to)
        worst = std::max(worst, e.value);
    }
    return double(worst) / 1000;
  }

  // VmHWM (peak resident set) in bytes.
  qint64 PeakBytes() const {
    QFile f(QStringLiteral("/proc/%1/status").arg(p_.processId()));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.startsWith("VmHWM:"))
        return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
  }

  QString WindowId() const {
    QProcess x;
    x.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(p_.processId())});
    x.waitForFinished(10000);
    return QString::fromLatin1(x.readAllStandardOutput().split('\n').first().trimmed());
  }

  // Presses keys in the program's window (xdotool key syntax).
  void Keys(const QString& keys) {
    const QString w = WindowId();
    if (!w.isEmpty()) Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), w});
    Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
  }
  // Clicks at a point of the program's window.
  void Click(int x, int y) {
    const QString w = WindowId();
    if (w.isEmpty()) return;
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
  }
  void Type(const QString& text) {
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
  }

 private:
  void Read() {
    pending_ += p_.readAllStandardError();
    qsizetype nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
      const QList<QByteArray> f = pending_.left(nl).split(' ');
      pending_.remove(0, nl + 1);
      if (f.size() < 3 || f[0] != "HEXAPANE_TRACE") continue;
      Event e;
      e.kind = f[1];
      if (e.kind == "idle" && f.size() >= 4) {
        e.ns = f[2].toLongLong();
        e.value = e.cpu = f[3].toLongLong();
      } else if (f.size() >= 4) {
        e.value = f[2].toLongLong();
        e.ns = f[3].toLongLong();
        if (f.size() >= 5) e.cpu = f[4].toLongLong();
      } else {
        e.ns = f[2].toLongLong();
      }
      events_.push_back(e);
    }
  }

  QString bin_, home_, a11yBus_;
  QProcess p_;
  qint64 started_ = 0;
  QByteArray pending_;
  std::vector<Event> events_;
  size_t seen_ = 0;
};

// --- figures -------------------------------------------------------------------

// name -> values of the rounds; the unit and whether it is compared.
struct Figures {
  std::map<std::string, std::vector<double>> values;
  std::map<std::string, std::string> units;
  std::vector<std::string> order;
  void Add(const std::string& name, double value, const char* unit) {
    if (!values.count(name)) order.push_back(name);
    values[name].push_back(value);
    units[name] = unit;
  }
};

constexpr int kQuietMs = 250;  // the window's quiet interval for changes

struct Setup {
  QString bin, home;
  QByteArray f10k, f100k, f1m;
  QString a11yBus;
};

bool Idle(Program& p, qint64 after, int ms, const Event** idle) {
  *idle = p.WaitForKind("idle", after, ms);
  return *idle != nullptr;
}

// Six panes on 100,000 entries from launch.
void LaunchSix(const Setup& s, const QString& tag, const FloorRun& floor, Figures& f) {
  Program p(s.bin, s.home, tag.isEmpty() ? QString() : s.a11yBus);
  const QString dir = QFile::decodeName(s.f100k);
  if (!p.Start(4, {dir, dir, dir, dir, dir, dir})) return;
  const qint64 t0 = p.StartedNs();
  const Event* mapped = p.WaitForKind("mapped", 0, 30000);
  const Event* accessible = p.WaitForKind("accessible", 0, 5000);
  if (!tag.isEmpty() && (!accessible || accessible->value != 1)) {
    std::fprintf(stderr, "bench_e2e: launch%s: accessibility is not on\n", qPrintable(tag));
    return;
  }
  const Event* first = p.WaitFor([](const Event& e) { return e.kind == "rows_painted"; }, 30000);
  const Event* all =
      p.WaitFor([](const Event& e) { return e.kind == "rows_painted" && e.value == 6; }, 60000);
  const Event* idle = nullptr;
  if (!mapped || !first || !all || !Idle(p, 0, 120000, &idle)) {
    std::fprintf(stderr, "bench_e2e: launch%s: no idle six panes\n", qPrintable(tag));
    return;
  }
  p.Drain(300);
  const std::string n = "e2e_launch_six_100k" + tag.toStdString();
  f.Add(n + "_first_rows", double(first->ns - t0) / 1e6, "ms");
  f.Add(n + "_all_rows", double(all->ns - t0) / 1e6, "ms");
  f.Add(n + "_complete", double(idle->ns - t0) / 1e6, "ms");
  f.Add(n + "_complete_per_six_floors", double(idle->ns - t0) / 1e6 / (6 * floor.ms), "ratio");
  f.Add(n + "_cpu", double(idle->value) / 1e6, "ms");
  f.Add(n + "_cpu_per_six_floors", double(idle->value) / 1e6 / (6 * floor.cpuMs), "ratio");
  // The window's first frame with rows (six panes painted at once, glyphs
  // and icons loaded for the first time) apart from the pauses while the
  // listings go on.
  f.Add(n + "_first_frame_stall", p.LongestStallMs(mapped->ns, all->ns), "ms");
  f.Add(n + "_longest_stall", p.LongestStallMs(all->ns, idle->ns, true), "ms");
  f.Add(n + "_vmhwm", double(p.PeakBytes()) / 1048576.0, "MiB");
}

// One pane, navigated from the Desktop to `dir` by its address box.
void Navigate(const Setup& s, const QByteArray& dir, const std::string& name, const FloorRun& floor,
              Figures& f) {
  Program p(s.bin, s.home, QString());
  if (!p.Start(0, {})) return;
  const Event* idle = nullptr;
  if (!Idle(p, 0, 60000, &idle)) return;
  p.Drain(300);
  p.Keys(QStringLiteral("ctrl+l"));
  p.Type(QFile::decodeName(dir));
  p.Drain(300);
  const qint64 pressed = Now();
  p.Keys(QStringLiteral("Return"));
  const Event* key = p.WaitFor(
      [&](const Event& e) {
        return e.kind == "key" && e.ns >= pressed && e.value == Qt::Key_Return;
      },
      10000);
  const Event* rows = key ? p.WaitForKind("rows_shown", key->ns, 60000) : nullptr;
  if (!key || !rows || !Idle(p, rows->ns, 180000, &idle)) {
    std::fprintf(stderr, "bench_e2e: %s: no listing after Return\n", name.c_str());
    return;
  }
  if (key->ns < pressed || key->cpu < 0 || idle->cpu < key->cpu) {
    std::fprintf(stderr, "bench_e2e: %s: the trace is out of order (key at %lld, idle at %lld)\n",
                 name.c_str(), static_cast<long long>(key->ns), static_cast<long long>(idle->ns));
    return;
  }
  p.Drain(300);
  const std::string n = "e2e_navigate_" + name;
  f.Add(n + "_rows_shown", double(rows->ns - key->ns) / 1e6, "ms");
  f.Add(n + "_complete", double(idle->ns - key->ns) / 1e6, "ms");
  f.Add(n + "_complete_per_floor", double(idle->ns - key->ns) / 1e6 / floor.ms, "ratio");
  f.Add(n + "_cpu", double(idle->cpu - key->cpu) / 1e6, "ms");
  f.Add(n + "_cpu_per_floor", double(idle->cpu - key->cpu) / 1e6 / floor.cpuMs, "ratio");
  f.Add(n + "_longest_stall", p.LongestStallMs(key->ns, idle->ns), "ms");
  f.Add(n + "_vmhwm", double(p.PeakBytes()) / 1048576.0, "MiB");
}

// VmHWM of one pane on `dir` once it is listed.
qint64 PeakOfOnePane(const Setup& s, const QByteArray& dir) {
  Program p(s.bin, s.home, QString());
  if (!p.Start(0, {QFile::decodeName(dir)})) return -1;
  const Event* idle = nullptr;
  if (!Idle(p, 0, 60000, &idle)) return -1;
  p.Drain(300);
  return p.PeakBytes();
}

// One pane on `dir`: Ctrl+A, then F5.
void RefreshAllSelected(const Setup& s, const QString& tag, Figures& f, const QByteArray& dir = {},
                        const std::string& name = "100k") {
  Program p(s.bin, s.home, tag.isEmpty() ? QString() : s.a11yBus);
  if (!p.Start(0, {QFile::decodeName(dir.isEmpty() ? s.f100k : dir)})) return;
  const Event* idle = nullptr;
  if (!Idle(p, 0, 60000, &idle)) return;
  p.Drain(300);
  // The keyboard starts in the address box: a click on a row of the list.
  p.Click(120, 120);
  p.Drain(200);
  const qint64 beforeA = Now();
  p.Keys(QStringLiteral("ctrl+a"));
  const Event* keyA = p.WaitFor(
      [&](const Event& e) { return e.kind == "key" && e.ns >= beforeA && e.value == Qt::Key_A; },
      10000);
  p.Drain(500);
  const qint64 beforeF5 = Now();
  p.Keys(QStringLiteral("F5"));
  const Event* key = p.WaitFor(
      [&](const Event& e) { return e.kind == "key" && e.ns >= beforeF5 && e.value == Qt::Key_F5; },
      10000);
  const Event* busy = key ? p.WaitForKind("busy", key->ns, 10000) : nullptr;
  if (!keyA || !busy || !Idle(p, busy->ns, 60000, &idle)) {
    std::fprintf(stderr, "bench_e2e: refresh%s: no refresh after F5\n", qPrintable(tag));
    return;
  }
  p.Drain(300);
  const std::string n = "e2e_refresh_" + name + "_all_selected" + tag.toStdString();
  f.Add(n + "_select_all_longest_stall", p.LongestStallMs(keyA->ns, beforeF5), "ms");
  f.Add(n + "_complete", double(idle->ns - key->ns) / 1e6, "ms");
  f.Add(n + "_longest_stall", p.LongestStallMs(key->ns, idle->ns), "ms");
}

// Six panes on `dir`: a file made from outside, until every pane painted it.
void FileCreated(const Setup& s, const QByteArray& dir, const std::string& name,
                 const FloorRun& floor, Figures& f) {
  Program p(s.bin, s.home, QString());
  const QString d = QFile::decodeName(dir);
  if (!p.Start(4, {d, d, d, d, d, d})) return;
  const Event* idle = nullptr;
  if (!Idle(p, 0, 300000, &idle)) {
    std::fprintf(stderr, "bench_e2e: six panes on %s: never idle\n", name.c_str());
    return;
  }
  const qint64 launched = idle->ns - p.StartedNs();
  const qint64 cpu = idle->value;
  p.Drain(500);
  const QByteArray file = dir + "/a new file " + QByteArray::number(Now());
  const qint64 made = Now();
  const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
  const Event* busy = p.WaitForKind("busy", made, 10000);
  if (!busy || !Idle(p, busy->ns, 30000, &idle)) {
    std::fprintf(stderr, "bench_e2e: %s: the new file was not shown\n", name.c_str());
    ::unlink(file.constData());
    return;
  }
  p.Drain(300);
  ::unlink(file.constData());
  const std::string n = "e2e_six_" + name;
  f.Add(n + "_complete", double(launched) / 1e6, "ms");
  f.Add(n + "_complete_per_six_floors", double(launched) / 1e6 / (6 * floor.ms), "ratio");
  f.Add(n + "_cpu_per_six_floors", double(cpu) / 1e6 / (6 * floor.cpuMs), "ratio");
  f.Add(n + "_vmhwm", double(p.PeakBytes()) / 1048576.0, "MiB");
  f.Add(n + "_file_created_painted", double(idle->ns - made) / 1e6, "ms");
  f.Add(n + "_file_created_painted_per_quiet_interval_plus_20ms",
        double(idle->ns - made) / 1e6 / (kQuietMs + 20), "ratio");
  f.Add(n + "_file_created_longest_stall", p.LongestStallMs(made, idle->ns), "ms");
}

void MakeFolder(const QString& dir, int count) {
  QDir().mkpath(dir);
  bench::MakeFiles(dir, count - count / 100);
  for (int i = 0; i < count / 100; ++i) QDir(dir).mkdir(QStringLiteral("folder %1").arg(i));
}

// The accepted figures: "name value" lines.
QString AcceptedFile() {
  // The compiler cache names this file relative to the folder it was
  // compiled in (CCACHE_BASEDIR), which is the folder the program is in: so
  // the figures are found from any working folder.
  const QFileInfo source(QDir(QCoreApplication::applicationDirPath()), QStringLiteral(__FILE__));
  return source.absolutePath() + QStringLiteral("/e2e_accepted.txt");
}

std::map<std::string, double> ReadAccepted() {
  std::map<std::string, double> accepted;
  QFile file(AcceptedFile());
  if (!file.open(QIODevice::ReadOnly)) return accepted;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() >= 2 && !line.startsWith('#')) accepted[f[0].toStdString()] = f[1].toDouble();
  }
  return accepted;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool accept = app.arguments().contains(QStringLiteral("--accept"));
  const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../hexapane");
  if (!QFile::exists(built)) {
    std::fprintf(stderr, "bench_e2e: %s not built\n", qPrintable(built));
    return 1;
  }
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
      std::fprintf(stderr, "bench_e2e: %s is not installed (make deps)\n", tool);
      return 1;
    }
  }
  const int runs = std::max(1, qEnvironmentVariableIntValue("HEXAPANE_BENCH_RUNS") > 0
                                   ? qEnvironmentVariableIntValue("HEXAPANE_BENCH_RUNS")
                                   : 5);
  const bool million = qgetenv("HEXAPANE_BENCH_MILLION") != "0";

  QTemporaryDir root;
  if (!root.isValid()) return 1;
  struct sigaction stop {};
  stop.sa_handler = &Interrupted;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  Setup s;
  s.home = root.filePath(QStringLiteral("home"));
  QDir().mkpath(s.home + QStringLiteral("/Desktop"));
  bench::MakeFiles(s.home + QStringLiteral("/Desktop"), 20);
  // A copy of the program in a folder of its own: its settings file is there.
  QDir().mkpath(root.filePath(QStringLiteral("bin")));
  s.bin = root.filePath(QStringLiteral("bin/hexapane"));
  if (::link(QFile::encodeName(built).constData(), QFile::encodeName(s.bin).constData()) != 0 &&
      !QFile::copy(built, s.bin)) {
    return 1;
  }
  s.f10k = QFile::encodeName(root.filePath(QStringLiteral("ten thousand")));
  s.f100k = QFile::encodeName(root.filePath(QStringLiteral("hundred thousand")));
  s.f1m = QFile::encodeName(root.filePath(QStringLiteral("million")));
  MakeFolder(QFile::decodeName(s.f10k), 10000);
  MakeFolder(QFile::decodeName(s.f100k), 100000);
  if (million) MakeFolder(QFile::decodeName(s.f1m), 1000000);

  Display display;
  if (!display.Start()) {
    std::fprintf(stderr, "bench_e2e: no Xvfb\n");
    return 1;
  }
  AccessibilityBus a11y;
  if (a11y.Start()) s.a11yBus = a11y.Address();

  Figures f;
  double load = 0;
  for (int run = 0; run < runs && !g_interrupted; ++run) {
    double l[3] = {};
    if (getloadavg(l, 3) > 0) load = std::max(load, l[0]);
    const FloorRun floor100k = Floor(s.f100k);
    f.Add("e2e_floor_100k", floor100k.ms, "ms");
    f.Add("e2e_floor_100k_cpu", floor100k.cpuMs, "ms");
    LaunchSix(s, QString(), floor100k, f);
    Navigate(s, s.f100k, "100k", Floor(s.f100k), f);
    RefreshAllSelected(s, QString(), f);
    const qint64 peak10k = PeakOfOnePane(s, s.f10k);
    const qint64 peak100k = PeakOfOnePane(s, s.f100k);
    if (peak10k > 0 && peak100k > 0)
      f.Add("e2e_memory_per_entry_10k_to_100k", double(peak100k - peak10k) / 90000, "B");
    if (million) {
      const FloorRun floor1m = Floor(s.f1m);
      f.Add("e2e_floor_1m", floor1m.ms, "ms");
      f.Add("e2e_floor_1m_cpu", floor1m.cpuMs, "ms");
      Navigate(s, s.f1m, "1m", floor1m, f);
      const qint64 peak1m = PeakOfOnePane(s, s.f1m);
      if (peak10k > 0 && peak1m > 0)
        f.Add("e2e_memory_per_entry_10k_to_1m", double(peak1m - peak10k) / 990000, "B");
      FileCreated(s, s.f1m, "1m", floor1m, f);
      RefreshAllSelected(s, QString(), f, s.f1m, "1m");
    }
    if (!s.a11yBus.isEmpty()) {
      LaunchSix(s, QStringLiteral("_a11y"), floor100k, f);
      RefreshAllSelected(s, QStringLiteral("_a11y"), f);
    }
    std::fprintf(stderr, "bench_e2e: round %d of %d done\n", run + 1, runs);
  }
  const std::map<std::string, double> accepted = ReadAccepted();
  std::vector<std::string> worse;
  QByteArray acceptedText = "# bench_e2e's last accepted medians (bench_e2e --accept)\n";
  std::printf("BENCH e2e_load_average %.1f load\n", load);
  // Below this many ms, bytes or MiB a change is noise here (a stall is
  // reported from 4 ms on, rows painted move by a frame).
  constexpr double kNoise = 5.0;
  for (const std::string& name : f.order) {
    const std::vector<double>& v = f.values[name];
    const double median = Median(v);
    const std::string& unit = f.units[name];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    if (unit == "ratio") {
      std::printf("RATIO %s %.2f\n", name.c_str(), median);
    } else {
      std::printf("BENCH %s %.1f %s (spread %.1f-%.1f over %zu)\n", name.c_str(), median,
                  unit.c_str(), *lo, *hi, v.size());
    }
    acceptedText +=
        QByteArray::fromStdString(name) + ' ' + QByteArray::number(median, 'f', 3) + '\n';
    const auto was = accepted.find(name);
    // Every figure here is better lower; the floor and the load are not ours.
    if (was != accepted.end() && name.find("floor") == std::string::npos &&
        name.find("load_average") == std::string::npos && median > was->second * 1.10 &&
        (unit == "ratio" || median - was->second > kNoise)) {
      worse.push_back(name + " " + std::to_string(was->second) + " -> " + std::to_string(median));
    }
  }
  for (const std::string& w : worse) std::printf("WORSE %s\n", w.c_str());
  if (accepted.empty())
    std::printf("bench_e2e: no accepted figures in %s\n", qPrintable(AcceptedFile()));
  if (g_interrupted) {
    std::fprintf(stderr, "bench_e2e: interrupted; the figures above are of the rounds done\n");
    return 130;
  }
  if (accept) {
    QFile file(AcceptedFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(acceptedText);
  }
  return 0;
}
