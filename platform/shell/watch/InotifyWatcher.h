#pragma once
// TInotifyWatcher: the change notifier's watching thread. It owns one inotify
// instance, keeps one kernel watch per wanted folder (folders that are the
// same directory share it), collects the changed names per folder, and hands
// them over once the folder has been quiet for the refresh rate, or after the
// longest delay while changes keep coming.
//
// Threads: SetWatches and Stop may be called from any thread; they hold a
// mutex only to swap the wanted watches and wake the thread with an eventfd.
// Everything else below belongs to the watching thread. The sink is called
// on the watching thread with no lock held.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/shell/watch/KernelNotifyMask.h"

// A folder the notifier wants watched.
struct TWatchRequest {
  TKindBits kinds = 0;  // the kinds of change any of its controls asked for
  // Raised whenever a control newly names this folder: a failure to arm the
  // watch is reported once per generation, not at every retry.
  quint64 generation = 0;
};

// What was collected for one folder.
struct TFolderChanges {
  QByteArray folder;
  std::vector<std::pair<QByteArray, TKindBits>> names;  // unique, first change first
  bool gone = false;
  bool overflow = false;
  bool armed = false;  // the folder's watch was armed (anew) just now
  QString error;
  QString resolved;  // an error reported before that no longer holds
};

// Tests only: every attempt to arm a watch fails with `error` (0: none), as
// it does when the system's watch limit is reached.
void SetWatchFailureForTesting(int error);

class TInotifyWatcher {
 public:
  using Sink = std::function<void(TFolderChanges&&)>;

  // Starts the thread. Throws Exception when no thread can be woken; a missing
  // inotify instance is reported for every folder instead.
  explicit TInotifyWatcher(Sink sink);
  ~TInotifyWatcher();
  TInotifyWatcher(const TInotifyWatcher&) = delete;
  TInotifyWatcher& operator=(const TInotifyWatcher&) = delete;

  // Replaces the set of watched folders (raw paths without a trailing slash).
  void SetWatches(std::map<QByteArray, TWatchRequest> watches);
  // Ends the thread; pending changes are dropped. Idempotent.
  void Stop();
  // Whether the kernel watches this folder now (any thread).
  bool IsArmed(const QByteArray& folder) const;
  // Since when (steady clock, ns) the kernel has reported every change of
  // the kinds asked for in this folder; -1 when it does not watch it.
  qint64 ArmedSince(const QByteArray& folder) const;
  // A call that waits, on any thread and at most `timeout`, until the
  // watches asked for so far have been armed or have failed; empty when
  // `folder` is not among them. It holds no reference to the watcher and
  // returns at once once the watcher has stopped.
  using ArmingWait = std::function<void(std::chrono::milliseconds timeout)>;
  ArmingWait WaitForArming(const QByteArray& folder) const;

 private:
  using Clock = std::chrono::steady_clock;

  // A wanted folder as the thread knows it.
  struct Armed {
    int wd = -1;        // -1: not watched (failed, or the folder went away)
    qint64 since = -1;  // steady clock ns when the watch took its current kinds
    TKindBits kinds = 0;
    quint64 generation = 0;  // of the latest request
    quint64 reportedGeneration = 0;
    QString shownError;  // the failure last reported, until the watch is armed
  };
  // Changes of one folder not yet handed over.
  struct Pending {
    std::vector<std::pair<QByteArray, TKindBits>> names;
    QHash<QByteArray, size_t> index;
    bool gone = false;
    bool overflow = false;
    bool armed = false;
    QString error;
    QString resolved;
    bool urgent = false;  // errors go out at once
    Clock::time_point first, last;
  };

  void Run();
  void Reconcile();
  void ReadEvents();
  void HandleEvent(int wd, uint32_t mask, const char* name);
  void FolderGone(int wd, bool removeWatch);
  void Detach(const QByteArray& folder, int wd);
  // inotify_add_watch for `folder`; -1 with errno set on failure.
  int AddWatch(const QByteArray& folder, TKindBits kinds) const;
  void Attach(const QByteArray& folder, Armed& a, int wd);
  void Publish();
  Pending& Touch(const QByteArray& folder);
  int NextTimeoutMs(Clock::time_point now) const;
  void Flush(Clock::time_point now);
  Clock::time_point Due(const Pending& p) const;

  // How far the watching thread has come with the wanted sets: each
  // SetWatches is one more asked, each Reconcile done settles those it saw.
  struct Arming {
    std::mutex mutex;
    std::condition_variable settledChanged;
    quint64 settled = 0;
    bool stopped = false;
  };

  Sink sink_;
  int inotifyFd_ = -1;
  int initErrno_ = 0;
  int wakeFd_ = -1;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;  // guards wanted_, asked_ and watching_ only
  std::map<QByteArray, TWatchRequest> wanted_;
  quint64 asked_ = 0;  // SetWatches calls so far
  std::shared_ptr<Arming> arming_ = std::make_shared<Arming>();
  std::map<QByteArray, qint64> watching_;  // the folders armed and since when, as last published

  // Watching thread only.
  std::map<QByteArray, Armed> armed_;
  std::map<int, std::vector<QByteArray>> folderOfWd_;
  std::map<QByteArray, Pending> pending_;
  std::vector<char> buffer_;

  std::thread thread_;  // last: starts after everything above exists
};
