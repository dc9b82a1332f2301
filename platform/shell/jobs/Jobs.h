#pragma once
// The one place that starts background work. Everything that may touch the
// disk, decode an image or take long runs here, never on the GUI thread.
//
// Rules for every job, whichever of the three runners below starts it:
//  1. A job captures no `this` and no pointer to a QObject. It gets plain
//     values in, and hands plain values back through a JobChannel, which
//     calls the receiver on the receiver's thread and drops whatever arrives
//     after the receiver closed it or died.
//  2. Results cross threads as plain values: QImage (never QPixmap),
//     QByteArray, std::shared_ptr<const T> of structs of such values.
//  3. A job of several steps is cancellable: it receives a cancel flag (or
//     a JobControl) and looks at it between steps; a cancelled job posts
//     nothing. A job of one step (one stat, statvfs, rename, read of the
//     mount table, one application started) takes no cancel flag, for it
//     has no "between" to look at one: its receiver drops its result when
//     it has gone stale, by the generation number the job carried (the
//     pane moved on, the text was typed again), or the result cannot go
//     stale (the newest mount table, whether a launch worked).
//  4. Shutdown waits a bounded time (WaitForJobs, called once at exit):
//     a job stuck in the kernel on a dead mount is left behind rather than
//     hanging the exit. Anything a job uses must outlive it (shared_ptr).
//  5. Work that keeps processors busy leaves one to the GUI thread:
//     listings that prove long take turns on one fewer processors than
//     there are, the thumbnail pool has at most that many threads
//     (BackgroundThreadBudget), and both run below normal priority.
//
// The runners:
//  - StartWorker: a thread of its own, for work that may block for good on
//    one path (listing a folder, stat of a typed path); one stuck job holds
//    up nothing else.
//  - JobPool: a bounded pool with priorities and groups, for many small
//    jobs (thumbnails); a group's queued jobs are dropped at once when it is
//    cancelled (a pane left the folder).
//  - JobQueue: one job at a time in order, with pause and cancel, for file
//    operations (copy, move, trash ...).
//
// One thread more runs outside jobs/: the change notifier's inotify thread
// (watch/InotifyWatcher). It is no job: it lives as long as the notifier,
// sleeps in poll() until the kernel or the notifier wakes it, and is joined
// when the notifier stops, so it may use its owner; it hands its batches to
// the notifier, which delivers them on the GUI thread.
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/shell/jobs/PassQueue.h"

using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag NewCancelFlag() {
  return std::make_shared<std::atomic<bool>>(false);
}

// Between a receiver and the jobs it started. Post() may be called from any
// thread; the call runs on the receiver's thread unless the receiver closed
// the channel first. The receiver closes it at the latest in its destructor;
// calls posted before that are dropped by Qt with the receiver. Jobs keep a
// shared_ptr to the channel, never a pointer to the receiver.
class JobChannel {
 public:
  explicit JobChannel(QObject* receiver)
      : receiver_(receiver), closed_(std::make_shared<std::atomic<bool>>(false)) {}
  void Close() {
    std::lock_guard lock(mutex_);
    closed_->store(true);
    receiver_ = nullptr;
  }
  bool IsClosed() const { return closed_->load(); }
  // From now on a call that reaches the receiver while `heavy()` is true
  // (asked on the receiver's thread) waits for a pass of the event loop of
  // its own (PassQueue.h), and so does every call behind it. Set it before
  // the first job starts.
  void PaceWhen(std::function<bool()> heavy) {
    std::lock_guard lock(mutex_);
    heavy_ = std::make_shared<const Heavy>(std::move(heavy));
  }
  // Calls `fn` on the receiver's thread.
  template <class F>
  void Post(F fn) {
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    QMetaObject::invokeMethod(
        receiver_,
        [closed = closed_, fn = std::move(fn)]() mutable {
          if (!closed->load()) fn();
        },
        Qt::QueuedConnection);
  }
  // Calls receiver->*member(args...) on the receiver's thread.
  template <class R, class... P, class... A>
  void PostTo(void (R::*member)(P...), A&&... args) {
    Deliver(true, member, std::forward<A>(args)...);
  }
  // The same for a result that changes a few rows only: it waits for no
  // pass of its own, but still comes after what waits for the receiver.
  template <class R, class... P, class... A>
  void PostSmallTo(void (R::*member)(P...), A&&... args) {
    Deliver(false, member, std::forward<A>(args)...);
  }

 private:
  template <class R, class... P, class... A>
  void Deliver(bool paced, void (R::*member)(P...), A&&... args) {
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    R* target = static_cast<R*>(receiver_);
    QMetaObject::invokeMethod(
        receiver_,
        [closed = closed_, heavy = paced ? heavy_ : nullptr, ordered = bool(heavy_), target, member,
         ... args = std::forward<A>(args)]() mutable {
          // Runs on the receiver's thread, so the receiver is alive: Qt drops
          // posted calls with their receiver.
          if (closed->load()) return;
          if ((ordered && passqueue::HasWaiting(target)) || (heavy && (*heavy)())) {
            passqueue::Enqueue(target,
                               [closed, target, member, ... args = std::move(args)]() mutable {
                                 if (!closed->load()) (target->*member)(std::move(args)...);
                               });
            return;
          }
          (target->*member)(std::move(args)...);
        },
        Qt::QueuedConnection);
  }

  using Heavy = std::function<bool()>;
  std::mutex mutex_;
  QObject* receiver_;
  std::shared_ptr<std::atomic<bool>> closed_;
  std::shared_ptr<const Heavy> heavy_;
};

inline std::shared_ptr<JobChannel> MakeChannel(QObject* receiver) {
  return std::make_shared<JobChannel>(receiver);
}
// A channel for a receiver that does not close it itself (a caller's
// object, handed to a helper): it closes as the receiver is destroyed.
// Call on the receiver's thread.
std::shared_ptr<JobChannel> MakeClosingChannel(QObject* receiver);

// Starts `work` on a thread of its own.
void StartWorker(std::function<void()> work);
// The same for work on local, always-readable data that ends in bounded time
// however loaded the machine is (parsing the shared MIME database): the
// exit waits for it to the end, since it uses globals that exit destroys.
void StartFiniteWorker(std::function<void()> work);

// Lowers the calling worker thread's scheduling priority (Linux: idle
// scheduling for this thread), so that on a busy machine the GUI thread and
// Qt's painting threads run before background work goes on. Call at the
// start of a job's thread; the thread ends with the job.
void YieldToGuiThread();
// Lowers it less: a nice value ten above the process's, so that the GUI
// thread goes first yet the thread is never starved by the rest of the
// machine (a starved thread may hold a lock the GUI thread waits for).
void LowerThreadPriority();

// How many threads may work the processors at once: one fewer than there
// are (at least one), the last being the GUI thread's.
int BackgroundThreadBudget();

// Listings take turns on the processors: at most `turnCount` work at once,
// and one that has worked for a slice lets the longest waiting go next. More at once would only
// share the same processors; worse, a thread of idle priority that is stopped while it holds a lock
// the GUI thread then needs (the allocator's, the address space's) keeps the GUI thread waiting
// until it is scheduled again: ten milliseconds and more with six listings
// on two processors. A holder that has not reported for a while (waiting on
// a slow disk or a dead mount) uses no processor and is not counted, so it
// holds up no one.
class CpuTurns {
 public:
  using Duration = std::chrono::steady_clock::duration;
  CpuTurns(int turnCount, Duration slice, Duration stale);
  ~CpuTurns();
  CpuTurns(const CpuTurns&) = delete;
  CpuTurns& operator=(const CpuTurns&) = delete;
  // The turns of every folder listing: one fewer than there are processors
  // (at least one), the last being the GUI thread's.
  static CpuTurns& Listings();

  // Holders that have reported within the stale time.
  int Active() const;
  int Waiting() const;

 private:
  friend class CpuTurn;
  struct State;
  std::unique_ptr<State> state_;
};

// One worker's turn, held from construction (which waits for it) to
// destruction. Beat() often while working: it marks the holder busy and,
// when others wait and the slice is used up, passes the turn on and waits
// for the next. A cancel raised while waiting ends the wait without a turn.
class CpuTurn {
 public:
  CpuTurn(CpuTurns& turns, const std::atomic<bool>& cancel);
  ~CpuTurn();
  CpuTurn(const CpuTurn&) = delete;
  CpuTurn& operator=(const CpuTurn&) = delete;
  void Beat();
  bool Held() const { return held_; }
  // steady_clock ticks of the last report, for the turns' bookkeeping.
  std::chrono::steady_clock::rep LastBeat() const {
    return lastBeat_.load(std::memory_order_relaxed);
  }

 private:
  void Acquire();
  void Release();
  CpuTurns& turns_;
  const std::atomic<bool>& cancel_;
  std::atomic<std::chrono::steady_clock::rep> lastBeat_{0};
  std::chrono::steady_clock::time_point since_;
  bool held_ = false;
};

// Waits until no job of any runner runs; false when `timeout` passed first.
// The application calls it once as it shuts down (a few seconds).
bool WaitForJobs(std::chrono::milliseconds timeout);
// The older name, kept for callers that wait for listing workers.
inline bool WaitForWorkers(std::chrono::milliseconds timeout) {
  return WaitForJobs(timeout);
}

// A bounded pool. Jobs run by priority (higher first), then in the order
// they came. Threads are started as work arrives, up to the bound, and end
// when the queue is empty.
class JobPool {
 public:
  using Group = quint64;
  using Work = std::function<void(const std::atomic<bool>& cancelled)>;
  enum class Threads { Normal, Lowered };

  // Lowered: each thread runs at LowerThreadPriority.
  explicit JobPool(int maxThreads, Threads threads = Threads::Normal);
  // Cancels everything and waits a bounded time for running jobs.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // A group number no one else uses (one per folder shown, say).
  static Group NewGroup();

  void Submit(Group group, int priority, Work work);
  // Drops the group's queued jobs and raises the flag of its running ones.
  void CancelGroup(Group group);
  // Changes the priority of the group's queued jobs (visible items first).
  void Reprioritize(Group group, int priority);
  // Queued and running jobs of a group (all groups: 0).
  int Pending(Group group = 0) const;
  // Waits until no job is queued or running; false on timeout.
  bool WaitIdle(std::chrono::milliseconds timeout) const;
  int MaxThreads() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// What a running file operation can be told, and tells.
class JobControl {
 public:
  void Cancel();
  bool IsCancelled() const { return cancelled_.load(); }
  void Pause();
  void Resume();
  bool IsPaused() const;
  // True while the job sits in CheckPoint because of a pause: it does
  // nothing until resumed or cancelled.
  bool IsHeld() const;
  // Called by the job between steps: blocks while paused; true when the job
  // must stop (cancelled, also while paused).
  bool CheckPoint();
  const std::atomic<bool>& CancelledFlag() const { return cancelled_; }

 private:
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  std::condition_variable resumed_;
  bool paused_ = false;
  bool held_ = false;
};

// One job at a time, in order.
class JobQueue {
 public:
  using Work = std::function<void(JobControl& control)>;
  JobQueue();
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // Queues `work`; the returned control pauses or cancels it, also while it
  // waits its turn (a cancelled job that has not started never runs).
  std::shared_ptr<JobControl> Enqueue(Work work);
  // Jobs queued or running.
  int Pending() const;
  bool WaitIdle(std::chrono::milliseconds timeout) const;
  // Cancels every job, queued and running.
  void CancelAll();

 private:
  JobPool pool_;
  std::shared_ptr<std::mutex> mutex_;
  std::shared_ptr<std::vector<std::weak_ptr<JobControl>>> controls_;
};
