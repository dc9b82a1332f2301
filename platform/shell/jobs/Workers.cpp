#include "platform/shell/jobs/Workers.h"

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Workers are detached (a listing stuck on a dead mount must not hold up
// anything), but one that is still working when the process exits would
// use the MIME database and other globals while exit() destroys them. So
// the application waits for them as it shuts down, for a bounded time: a
// worker stuck in the kernel is left behind rather than hanging the exit.
struct WorkerCount {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
};

WorkerCount& Workers() {
  static WorkerCount* w = new WorkerCount;  // never destroyed: workers may outlive main()
  return *w;
}

constexpr auto kExitWait = std::chrono::seconds(3);

void WaitForWorkersAtExit() { WaitForWorkers(kExitWait); }

}  // namespace

void StartWorker(std::function<void()> work) {
  static std::once_flag registered;
  std::call_once(registered, [] { qAddPostRoutine(WaitForWorkersAtExit); });
  WorkerCount& w = Workers();
  {
    std::lock_guard lock(w.mutex);
    ++w.running;
  }
  std::thread([work = std::move(work), &w] {
    work();
    std::lock_guard lock(w.mutex);
    if (--w.running == 0) w.idle.notify_all();
  }).detach();
}

bool WaitForWorkers(std::chrono::milliseconds timeout) {
  WorkerCount& w = Workers();
  std::unique_lock lock(w.mutex);
  return w.idle.wait_for(lock, timeout, [&] { return w.running == 0; });
}
