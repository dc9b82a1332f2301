#include "platform/shell/jobs/Jobs.h"

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <thread>

namespace {

// Every thread started here is counted, so that shutdown can wait for them.
// Threads are detached (a listing stuck on a dead mount must not hold up
// anything), but one still working when the process exits would use the MIME
// database and other globals while exit() destroys them. So the application
// waits as it shuts down, for a bounded time.
struct ThreadCount {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
  int finite = 0;  // of `running`, those the exit waits for to the end
};

ThreadCount& Threads() {
  static ThreadCount* t = new ThreadCount;  // never destroyed: threads may outlive main()
  return *t;
}

constexpr auto kExitWait = std::chrono::seconds(3);
// Finite work ends by itself; the limit only keeps a broken machine from
// hanging the exit for good.
constexpr auto kFiniteExitWait = std::chrono::minutes(2);

void WaitForJobsAtExit() {
  ThreadCount& t = Threads();
  {
    std::unique_lock lock(t.mutex);
    t.idle.wait_for(lock, kFiniteExitWait, [&] { return t.finite == 0; });
  }
  WaitForJobs(kExitWait);
}

void StartCountedThread(std::function<void()> work, bool finite = false) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    if (QCoreApplication::instance()) qAddPostRoutine(WaitForJobsAtExit);
  });
  ThreadCount& t = Threads();
  {
    std::lock_guard lock(t.mutex);
    ++t.running;
    t.finite += finite;
  }
  std::thread([work = std::move(work), &t, finite] {
    work();
    std::lock_guard lock(t.mutex);
    --t.running;
    t.finite -= finite;
    t.idle.notify_all();
  }).detach();
}

}  // namespace

std::shared_ptr<JobChannel> MakeClosingChannel(QObject* receiver) {
  std::shared_ptr<JobChannel> channel = MakeChannel(receiver);
  // QObject's destructor says `destroyed` before it drops the calls posted
  // to it; from then on the channel posts none.
  QObject::connect(receiver, &QObject::destroyed, [weak = std::weak_ptr<JobChannel>(channel)] {
    if (const std::shared_ptr<JobChannel> c = weak.lock()) c->Close();
  });
  return channel;
}

void StartWorker(std::function<void()> work) {
  StartCountedThread(std::move(work));
}

void YieldToGuiThread() {
#ifdef __linux__
  // Idle scheduling, not just a higher nice value: while the GUI thread
  // paints, Qt's raster engine hands large fills to its thread pool and
  // waits for them, and those threads must not queue behind listings of
  // six panes. On Linux the policy is per thread: 0 names this one only.
  sched_param param{};
  ::sched_setscheduler(0, SCHED_IDLE, &param);
#endif
}

void LowerThreadPriority() {
#ifdef __linux__
  // Nice values are per thread on Linux (the thread's id names it). Set
  // from the process's own, so that a thread started by a lowered one is
  // not lowered twice.
  errno = 0;
  const int base = ::getpriority(PRIO_PROCESS, ::getpid());
  if (errno == 0) ::setpriority(PRIO_PROCESS, id_t(::gettid()), std::min(19, base + 10));
#endif
}

int BackgroundThreadBudget() {
  return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}

void StartFiniteWorker(std::function<void()> work) {
  StartCountedThread(std::move(work), true);
}

bool WaitForJobs(std::chrono::milliseconds timeout) {
  ThreadCount& t = Threads();
  std::unique_lock lock(t.mutex);
  return t.idle.wait_for(lock, timeout, [&] { return t.running == 0; });
}

// --- CpuTurns ------------------------------------------------------------------

struct CpuTurns::State {
  int turnCount;
  Duration slice;
  Duration stale;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<const CpuTurn*> queue;  // waiting, first come first
  std::vector<const CpuTurn*> holders;
  std::atomic<int> waiting{0};  // queue.size(), read without the lock

  int ActiveLocked(std::chrono::steady_clock::rep now) const;
  // How long a waiter may sleep before a holder may have gone quiet.
  Duration NextCheck(std::chrono::steady_clock::rep now) const;
};

CpuTurns::CpuTurns(int turnCount, Duration slice, Duration stale)
    : state_(std::make_unique<State>()) {
  state_->turnCount = std::max(1, turnCount);
  state_->slice = slice;
  state_->stale = stale;
}

CpuTurns::~CpuTurns() = default;

CpuTurns& CpuTurns::Listings() {
  using namespace std::chrono_literals;
  // One processor is left to the GUI thread and the threads it hands its
  // painting to. Never destroyed: detached listings may take turns at exit.
  static CpuTurns* turns = new CpuTurns(BackgroundThreadBudget(), 50ms, 100ms);
  return *turns;
}

int CpuTurns::Active() const {
  std::lock_guard lock(state_->mutex);
  return state_->ActiveLocked(std::chrono::steady_clock::now().time_since_epoch().count());
}

int CpuTurns::Waiting() const {
  return state_->waiting.load();
}

CpuTurn::CpuTurn(CpuTurns& turns, const std::atomic<bool>& cancel)
    : turns_(turns), cancel_(cancel) {
  Acquire();
}

CpuTurn::~CpuTurn() {
  Release();
}

void CpuTurn::Beat() {
  const auto now = std::chrono::steady_clock::now();
  lastBeat_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  if (!held_) {
    Acquire();  // the wait was cancelled, or an earlier pass was
    return;
  }
  if (turns_.state_->waiting.load(std::memory_order_relaxed) > 0 &&
      now - since_ >= turns_.state_->slice) {
    Release();
    Acquire();
  }
}

void CpuTurn::Acquire() {
  if (held_ || cancel_.load()) return;
  CpuTurns::State& s = *turns_.state_;
  std::unique_lock lock(s.mutex);
  s.queue.push_back(this);
  ++s.waiting;
  for (;;) {
    if (cancel_.load()) break;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (s.queue.front() == this && s.ActiveLocked(now) < s.turnCount) {
      held_ = true;
      break;
    }
    // Woken when a turn is given back; the timeout notices a holder going
    // quiet, and a cancel.
    s.changed.wait_for(lock, s.NextCheck(now));
  }
  s.queue.erase(std::find(s.queue.begin(), s.queue.end(), this));
  --s.waiting;
  if (held_) {
    since_ = std::chrono::steady_clock::now();
    lastBeat_.store(since_.time_since_epoch().count(), std::memory_order_relaxed);
    s.holders.push_back(this);
  }
  // The next in line may find a turn free too, or be first now.
  s.changed.notify_all();
}

void CpuTurn::Release() {
  if (!held_) return;
  CpuTurns::State& s = *turns_.state_;
  std::lock_guard lock(s.mutex);
  s.holders.erase(std::find(s.holders.begin(), s.holders.end(), this));
  held_ = false;
  s.changed.notify_all();
}

std::chrono::steady_clock::duration CpuTurns::State::NextCheck(
    std::chrono::steady_clock::rep now) const {
  using namespace std::chrono_literals;
  Duration wait = std::min<Duration>(stale, 50ms);
  for (const CpuTurn* h : holders) {
    const Duration quietIn = stale - Duration(now - h->LastBeat());
    if (quietIn > 0s) wait = std::min(wait, quietIn);
  }
  return std::max<Duration>(wait, 1ms);
}

int CpuTurns::State::ActiveLocked(std::chrono::steady_clock::rep now) const {
  int n = 0;
  for (const CpuTurn* h : holders) n += now - h->LastBeat() < stale.count();
  return n;
}

// --- JobPool ------------------------------------------------------------------

struct JobPool::State {
  struct Job {
    Group group;
    int priority;
    quint64 seq;
    Work work;
  };
  struct Running {
    Group group;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  mutable std::mutex mutex;
  mutable std::condition_variable idle;
  std::deque<Job> queue;  // kept ordered: priority desc, seq asc
  std::vector<Running> running;
  int threads = 0;
  int maxThreads = 1;
  bool lowered = false;
  quint64 nextSeq = 0;
  bool closed = false;

  void Insert(Job job) {
    auto at = std::find_if(queue.begin(), queue.end(),
                           [&](const Job& j) { return j.priority < job.priority; });
    queue.insert(at, std::move(job));
  }

  // Runs on a pool thread until the queue is empty.
  static void Loop(const std::shared_ptr<State>& s) {
    if (s->lowered) LowerThreadPriority();
    std::unique_lock lock(s->mutex);
    while (!s->closed && !s->queue.empty()) {
      Job job = std::move(s->queue.front());
      s->queue.pop_front();
      auto flag = std::make_shared<std::atomic<bool>>(false);
      s->running.push_back({job.group, flag});
      lock.unlock();
      job.work(*flag);
      job.work = nullptr;  // free what the job held before taking the lock
      lock.lock();
      auto it = std::find_if(s->running.begin(), s->running.end(),
                             [&](const Running& r) { return r.cancelled == flag; });
      if (it != s->running.end()) s->running.erase(it);
    }
    --s->threads;
    if (s->threads == 0) s->idle.notify_all();
  }
};

JobPool::JobPool(int maxThreads, Threads threads) : state_(std::make_shared<State>()) {
  state_->maxThreads = std::max(1, maxThreads);
  state_->lowered = threads == Threads::Lowered;
}

JobPool::~JobPool() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->queue.clear();
    for (auto& r : state_->running) r.cancelled->store(true);
  }
  WaitIdle(kExitWait);
}

JobPool::Group JobPool::NewGroup() {
  static std::atomic<quint64> next{1};
  return next.fetch_add(1);
}

void JobPool::Submit(Group group, int priority, Work work) {
  std::shared_ptr<State> s = state_;
  bool start = false;
  {
    std::lock_guard lock(s->mutex);
    if (s->closed) return;
    s->Insert({group, priority, s->nextSeq++, std::move(work)});
    if (s->threads < s->maxThreads) {
      ++s->threads;
      start = true;
    }
  }
  if (start) StartCountedThread([s] { State::Loop(s); });
}

void JobPool::CancelGroup(Group group) {
  std::vector<Work> dropped;  // destroyed outside the lock
  std::lock_guard lock(state_->mutex);
  for (auto it = state_->queue.begin(); it != state_->queue.end();) {
    if (it->group == group) {
      dropped.push_back(std::move(it->work));
      it = state_->queue.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& r : state_->running)
    if (r.group == group) r.cancelled->store(true);
  if (state_->queue.empty() && state_->running.empty()) state_->idle.notify_all();
}

void JobPool::Reprioritize(Group group, int priority) {
  std::lock_guard lock(state_->mutex);
  std::deque<State::Job> moved;
  for (auto it = state_->queue.begin(); it != state_->queue.end();) {
    if (it->group == group) {
      it->priority = priority;
      moved.push_back(std::move(*it));
      it = state_->queue.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& j : moved) state_->Insert(std::move(j));
}

int JobPool::Pending(Group group) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const auto& j : state_->queue) n += (group == 0 || j.group == group);
  for (const auto& r : state_->running) n += (group == 0 || r.group == group);
  return n;
}

bool JobPool::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->idle.wait_for(lock, timeout, [&] { return state_->threads == 0; });
}

int JobPool::MaxThreads() const {
  return state_->maxThreads;
}

// --- JobControl ---------------------------------------------------------------

void JobControl::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_.store(true);
  resumed_.notify_all();
}

void JobControl::Pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void JobControl::Resume() {
  std::lock_guard lock(mutex_);
  paused_ = false;
  resumed_.notify_all();
}

bool JobControl::IsPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool JobControl::IsHeld() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool JobControl::CheckPoint() {
  std::unique_lock lock(mutex_);
  held_ = true;
  resumed_.wait(lock, [&] { return !paused_ || cancelled_.load(); });
  held_ = false;
  return cancelled_.load();
}

// --- JobQueue -----------------------------------------------------------------

JobQueue::JobQueue()
    : pool_(1),
      mutex_(std::make_shared<std::mutex>()),
      controls_(std::make_shared<std::vector<std::weak_ptr<JobControl>>>()) {}

JobQueue::~JobQueue() {
  CancelAll();
}

std::shared_ptr<JobControl> JobQueue::Enqueue(Work work) {
  auto control = std::make_shared<JobControl>();
  {
    std::lock_guard lock(*mutex_);
    auto& list = *controls_;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }),
               list.end());
    list.push_back(control);
  }
  // FIFO: every job gets the same priority, so the pool keeps arrival order.
  pool_.Submit(0, 0, [control, work = std::move(work)](const std::atomic<bool>& cancelled) {
    if (cancelled.load() || control->IsCancelled()) return;
    work(*control);
  });
  return control;
}

int JobQueue::Pending() const {
  return pool_.Pending();
}

bool JobQueue::WaitIdle(std::chrono::milliseconds timeout) const {
  return pool_.WaitIdle(timeout);
}

void JobQueue::CancelAll() {
  std::lock_guard lock(*mutex_);
  for (auto& w : *controls_)
    if (auto c = w.lock()) c->Cancel();
}
