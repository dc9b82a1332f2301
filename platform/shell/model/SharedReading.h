#pragma once
// First listings of one directory that run at the same time read it once:
// six panes opening on the same folder at start-up stat each entry once, not
// six times over (six threads statting the same entries also slow each
// other down in the kernel). The first listing reads (the reader); listings
// that start while it reads join it (followers) and receive every entry it
// has read and will read, in its order, on their own threads. Each keeps its
// own rows, numbers, sort and batches; only the reading is shared.
//
// Threads: the reader and the followers are listing workers. The reader
// alone touches its rows; whenever it reports progress it copies the new
// entries into each follower's inbox under the reading's mutex. A reader
// whose own listing was cancelled reads on while followers wait for it.
#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/shell/model/FolderItem.h"
#include "platform/shell/model/FolderLister.h"

class SharedReading {
 public:
  // What a follower has received and not yet taken.
  struct Inbox {
    FolderRows items;  // in reading order
    bool done = false;
    int error = 0;     // with done: the reading's result
    FolderRows apart;  // with done: the hidden items kept apart
  };
  class Follower;

  // A listing about to read `dir` with `options`: joins the reading of it
  // under way (`follower` is set), or begins one that others may join until
  // Finish (`reader` is set; `names` will hold its names, `started` is when
  // it begins, steady ns). One step, so that listings starting together
  // find each other.
  struct Place {
    std::shared_ptr<SharedReading> reader;
    std::unique_ptr<class Follower> follower;
  };
  static Place JoinOrBegin(const QByteArray& dir, const ListOptions& options, NameStorePtr names,
                           qint64 started);
  // Hands the reader's new entries (rows past those handed before) to the
  // followers. From the reader's progress callback.
  void Publish(const FolderRows& rows);
  // The reading is over: no one joins any more, and the followers get the
  // rest, the result and the items kept apart.
  void Finish(const FolderRows& rows, int error, const FolderRows& apart);
  // The reader's own listing was cancelled: true, and no one may join any
  // more, when no follower waits for the entries; false when one does (the
  // reader reads on for it then).
  bool StopUnlessFollowed();

  // Tests only: a reading calls `hold` once, after handing out its first
  // entries, so that a test can let others join first.
  static void SetHoldForTesting(std::function<void()> hold);
  // Tests only: followers that joined readings, over the process's life.
  static int JoinsForTesting();

  SharedReading(QByteArray key, NameStorePtr names, qint64 started);
  ~SharedReading();

 private:
  struct Member {
    Inbox inbox;
    size_t handed = 0;  // the reader's rows handed to it so far
  };
  void HandOut(const FolderRows& rows);
  void Close();

  const QByteArray key_;
  const NameStorePtr names_;
  const qint64 started_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::shared_ptr<Member>> members_;
  std::atomic<int> memberCount_{0};  // members_.size(), read without the lock
  int waitingForAny_ = 0;            // followers waiting for their first entries
  bool finished_ = false;
  bool heldOnce_ = false;
};

// A follower's place in a reading.
class SharedReading::Follower {
 public:
  Follower(std::shared_ptr<SharedReading> reading, std::shared_ptr<Member> me)
      : reading_(std::move(reading)), me_(std::move(me)) {}
  ~Follower();  // leaves the reading
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;

  NameStorePtr Names() const { return reading_->names_; }
  qint64 Started() const { return reading_->started_; }
  // Appends what arrived to `into` after waiting up to `wait` for the end
  // of the reading (or, with `anyEntry`, for the first entries to come);
  // true once the reading is done and all of it was taken (then `error`
  // and `apart` hold its result).
  bool Take(FolderRows& into, std::chrono::milliseconds wait, bool anyEntry, int* error,
            FolderRows* apart);

 private:
  std::shared_ptr<SharedReading> reading_;
  std::shared_ptr<Member> me_;
};
