/*
 * Lets listings of the same directory with the same options share one reading, found through a
 * registry that serves the whole process. JoinOrBegin makes the caller either a follower with an
 * inbox of its own or the reader of a new entry. The reader calls Publish as its rows grow and
 * Finish at the end; followers empty their inboxes with Take. Where both locks are held, the
 * registry's is taken before the reading's.
 */
#include "platform/shell/model/SharedReading.h"

#include <QHash>
#include <algorithm>
#include <atomic>

namespace {

// The readings open for joining, by directory and options. Entries are
// removed by Finish (and by a reading that goes without finishing).
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
QHash<QByteArray, std::weak_ptr<SharedReading>>& Registry() {
  // Never deleted, so that a reading closed while the process exits still finds it.
  static auto* registry = new QHash<QByteArray, std::weak_ptr<SharedReading>>();
  return *registry;
}

// The options become bits of one byte after a zero byte, which no path contains: folders,
// nonFolders and showHidden give 1 + 2 + 8 = 11. Listings that differ in one of the four do not
// share.
QByteArray KeyOf(const QByteArray& dir, const ListOptions& o) {
  const char flags = char((o.folders ? 1 : 0) | (o.nonFolders ? 2 : 0) | (o.hidden ? 4 : 0) |
                          (o.showHidden ? 8 : 0));
  return dir + '\0' + flags;
}

std::mutex g_holdMutex;
std::function<void()> g_hold;  // guarded by g_holdMutex
std::atomic<int> g_joins{0};

}  // namespace

SharedReading::SharedReading(QByteArray key, NameStorePtr names, qint64 started)
    : key_(std::move(key)), names_(std::move(names)), started_(started) {}

SharedReading::~SharedReading() {
  Close();
}

SharedReading::Place SharedReading::JoinOrBegin(const QByteArray& dir, const ListOptions& options,
                                                NameStorePtr names, qint64 started) {
  const QByteArray key = KeyOf(dir, options);
  Place place;
  // Held from the lookup to the insertion: otherwise two listings starting together could both
  // find nothing and both read.
  std::lock_guard registryLock(RegistryMutex());
  if (const std::shared_ptr<SharedReading> reading = Registry().value(key).lock()) {
    auto me = std::make_shared<Member>();
    std::lock_guard lock(reading->mutex_);
    if (!reading->finished_) {
      reading->members_.push_back(me);
      ++reading->memberCount_;
      ++g_joins;
      place.follower = std::make_unique<Follower>(reading, std::move(me));
      return place;
    }
  }
  place.reader = std::make_shared<SharedReading>(key, std::move(names), started);
  Registry().insert(key, place.reader);
  return place;
}

// Needs mutex_ held, and rows that only grow at the end. A member that joins after 300 rows has
// handed at 0 and gets all 300; at 500 rows it gets the 200 from index 300 on.
void SharedReading::HandOut(const FolderRows& rows) {
  for (const std::shared_ptr<Member>& m : members_) {
    if (m->handed >= rows.size()) continue;
    m->inbox.items.insert(m->inbox.items.end(), rows.begin() + std::ptrdiff_t(m->handed),
                          rows.end());
    m->handed = rows.size();
  }
}

void SharedReading::Publish(const FolderRows& rows) {
  bool hold = false, wake = false;
  // Without followers the reader skips the lock. A join missed by this relaxed look loses nothing,
  // since the next Publish or Finish hands out from the member's own count.
  if (memberCount_.load(std::memory_order_relaxed) > 0 || !heldOnce_) {
    std::lock_guard lock(mutex_);
    HandOut(rows);
    hold = !heldOnce_ && !rows.empty();
    heldOnce_ = heldOnce_ || hold;
    // Followers take their entries when their batches are due; only those
    // waiting for their first rows are woken.
    wake = waitingForAny_ > 0;
  }
  if (wake) arrived_.notify_all();
  if (hold) {
    std::function<void()> h;
    {
      std::lock_guard lock(g_holdMutex);
      h = g_hold;
    }
    if (h) h();
  }
}

void SharedReading::Finish(const FolderRows& rows, int error, const FolderRows& apart) {
  // Taken out of the registry first, so that no listing can join after the results are given out
  // below.
  Close();
  {
    std::lock_guard lock(mutex_);
    HandOut(rows);
    for (const std::shared_ptr<Member>& m : members_) {
      m->inbox.done = true;
      m->inbox.error = error;
      m->inbox.apart = apart;
    }
    finished_ = true;
  }
  arrived_.notify_all();
}

bool SharedReading::StopUnlessFollowed() {
  if (memberCount_.load() > 0) return false;
  std::lock_guard lock(mutex_);
  // Asked again under the lock, as a follower may have joined since the quick look above.
  if (!members_.empty()) return false;
  finished_ = true;  // Join looks at it under the same lock
  return true;
}

void SharedReading::Close() {
  std::lock_guard lock(RegistryMutex());
  const auto it = Registry().find(key_);
  if (it == Registry().end()) return;
  const std::shared_ptr<SharedReading> registered = it->lock();
  // Another live reading may have taken over the key by now; its entry must stay.
  if (!registered || registered.get() == this) Registry().erase(it);
}

SharedReading::Follower::~Follower() {
  std::lock_guard lock(reading_->mutex_);
  auto& members = reading_->members_;
  members.erase(std::remove(members.begin(), members.end(), me_), members.end());
  reading_->memberCount_ = int(members.size());
}

bool SharedReading::Follower::Take(FolderRows& into, std::chrono::milliseconds wait, bool anyEntry,
                                   int* error, FolderRows* apart) {
  std::unique_lock lock(reading_->mutex_);
  Inbox& in = me_->inbox;
  // Without anyEntry only the end of the reading or the time limit ends the wait, and entries pile
  // up meanwhile. A wait that times out still takes what has come and returns false.
  if (!in.done && !(anyEntry && !in.items.empty())) {
    reading_->waitingForAny_ += anyEntry;
    reading_->arrived_.wait_for(lock, wait,
                                [&] { return in.done || (anyEntry && !in.items.empty()); });
    reading_->waitingForAny_ -= anyEntry;
  }
  if (into.empty()) {
    into.swap(in.items);
  } else {
    into.insert(into.end(), in.items.begin(), in.items.end());
    in.items.clear();
  }
  if (!in.done) return false;
  if (error) *error = in.error;
  if (apart) *apart = std::move(in.apart);
  return true;
}

void SharedReading::SetHoldForTesting(std::function<void()> hold) {
  std::lock_guard lock(g_holdMutex);
  g_hold = std::move(hold);
}

int SharedReading::JoinsForTesting() {
  return g_joins.load();
}
