// What the benchmark programs share: a folder of empty files, waiting on the
// event loop, and the stall meter.
//
// HEXAPANE_STALL_TRACE=<ms> makes every stall meter print the GUI thread's
// stack to stderr each <ms> while the event loop is kept from running longer
// than that, so a figure that misses its goal names its cause. Addresses are
// printed as module(+offset); `addr2line -f -C -e <module> <offset>` turns
// them into functions and lines.
#pragma once

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace bench {

// `count` empty files named file<i>.<ext>, ten extensions in turn; every
// `dotEvery`-th name (when nonzero) starts with a dot instead.
inline void MakeFiles(const QString& dir, int count, int dotEvery = 0) {
  const char* exts[] = {"txt", "jpg", "pdf", "cpp", "h", "png", "md", "tar.gz", "odt", "mp3"};
  for (int i = 0; i < count; ++i) {
    const bool dot = dotEvery > 0 && i % dotEvery == 0;
    const QByteArray path = QFile::encodeName(dir) + (dot ? "/.dot" : "/file") +
                            QByteArray::number(i) + "." + exts[i % 10];
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

// Runs the event loop until `done` or two minutes passed.
template <class F>
bool Until(F done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 120000) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Records the longest gap between two turns of the event loop.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ >= 0) worst_ = std::max(worst_, now - last_);
      last_ = now;
      tick_.store(Now(), std::memory_order_relaxed);
    });
    if (const char* trace = std::getenv("HEXAPANE_STALL_TRACE")) traceMs_ = std::atoi(trace);
  }
  ~StallMeter() { StopTrace(); }

  void Start() {
    worst_ = 0;
    last_ = -1;
    clock_.start();
    timer_.start();
    if (traceMs_ > 0) StartTrace();
  }
  double StopMs() {
    timer_.stop();
    StopTrace();
    return double(worst_) / 1e6;
  }

 private:
  static qint64 Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static std::atomic<int>& StalledMs() {
    static std::atomic<int> ms{0};
    return ms;
  }
  static void PrintStack(int) {
    void* frames[48];
    const int n = backtrace(frames, 48);
    // Signal-safe: no stdio.
    char line[48] = "--- GUI thread stalled for ";
    int len = 27;
    char digits[12];
    int d = 0;
    for (int ms = StalledMs().load(); d == 0 || ms > 0; ms /= 10) digits[d++] = char('0' + ms % 10);
    while (d > 0) line[len++] = digits[--d];
    for (const char c : {' ', 'm', 's', '\n'}) line[len++] = c;
    (void)!::write(2, line, size_t(len));
    backtrace_symbols_fd(frames, n, 2);
  }
  void StartTrace() {
    StopTrace();
    struct sigaction sa {};
    sa.sa_handler = &PrintStack;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &sa, nullptr);
    tick_.store(Now());
    running_ = true;
    watchdog_ = std::thread([this, gui = pthread_self()] {
      while (running_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(traceMs_));
        const qint64 age = Now() - tick_.load(std::memory_order_relaxed);
        if (age > traceMs_ * 1000) {
          StalledMs().store(int(age / 1000));
          pthread_kill(gui, SIGPROF);
        }
      }
    });
  }
  void StopTrace() {
    running_ = false;
    if (watchdog_.joinable()) watchdog_.join();
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1, worst_ = 0;
  int traceMs_ = 0;
  std::atomic<qint64> tick_{0};
  std::atomic<bool> running_{false};
  std::thread watchdog_;
};

}  // namespace bench
