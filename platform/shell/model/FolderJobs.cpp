#include "platform/shell/model/FolderJobs.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHash>
#include <QSet>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/LocationLister.h"
#include "platform/shell/model/SharedReading.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first rows are sent soon, so that the pane shows something at once;
// later ones in larger lumps, so that the GUI thread is not kept busy with
// many small insertions while the listing goes on.
constexpr size_t kFirstBatchItems = 512;
constexpr auto kFirstBatchDelay = std::chrono::milliseconds(15);
constexpr auto kBatchInterval = std::chrono::milliseconds(80);
// Arming a watch takes well under a millisecond; this is for a loaded machine.
constexpr auto kWatchArmingWait = std::chrono::milliseconds(200);

// How many entries a directory of this size on disk holds at most, roughly:
// ext4 takes some 32 bytes and more an entry. Room is reserved for that many
// rows at once, in memory that counts only where rows are written
// (RowMemory.h), instead of growing the rows step by step, each step a copy
// of them all. Other file systems say less or nothing; rows then grow.
size_t ExpectedEntries(const QByteArray& dir) {
  struct stat st {};
  if (dir.isEmpty() || ::stat(dir.constData(), &st) != 0 || st.st_size < 65536) return 0;
  constexpr size_t kMostReserved = size_t(4) << 20;
  return std::min(size_t(st.st_size) / 32, kMostReserved);
}

FolderRows Gather(const FolderRows& items, const std::vector<quint32>& order) {
  FolderRows out;
  // Room for the files that will be created while the folder is shown: a
  // row inserted into a full vector would copy all rows on the GUI thread.
  out.reserve(order.size() + order.size() / 16 + 256);
  for (const quint32 i : order) out.push_back(items[i]);
  return out;
}

// Puts items[order[k]] at k for every k, moving each row once; uses up
// `order`.
void PermuteInPlace(FolderRows& items, std::vector<quint32>& order) {
  for (quint32 k = 0; k < quint32(order.size()); ++k) {
    if (order[k] == k) continue;
    const FolderItem first = items[k];
    quint32 j = k;
    while (order[j] != k) {
      items[j] = items[order[j]];
      const quint32 next = order[j];
      order[j] = j;
      j = next;
    }
    items[j] = first;
    order[j] = j;
  }
}

// The key under which an item is found again: virtual items by their kind,
// the others by name.
struct RowKey {
  quint8 virtualFlags;
  QByteArrayView name;
  friend bool operator==(const RowKey&, const RowKey&) = default;
};
size_t qHash(const RowKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.virtualFlags, k.name);
}
RowKey KeyOf(const FolderItem& i) {
  return {quint8(i.flags & (FolderItem::VirtualHome | FolderItem::VirtualComputer)), i.Name()};
}

RowKey KeyOf(const ShownName& n) {
  return {n.virtualFlags, QByteArrayView(n.name, qsizetype(n.nameLen))};
}

// snapshot row -> row in `now` (sorted new items), -1 when gone.
template <class Snapshot>
std::vector<int> MatchRows(const Snapshot& snapshot, const FolderRows& now) {
  QHash<RowKey, int> newRow;
  newRow.reserve(qsizetype(now.size()));
  for (size_t r = 0; r < now.size(); ++r) newRow.insert(KeyOf(now[r]), int(r));
  std::vector<int> oldToNew(snapshot.size(), -1);
  for (size_t r = 0; r < snapshot.size(); ++r) oldToNew[r] = newRow.value(KeyOf(snapshot[r]), -1);
  return oldToNew;
}

}  // namespace

void RunListJob(const ListJob& job, const std::function<void(std::shared_ptr<ListBatch>)>& onBatch,
                const std::function<void(std::shared_ptr<ListResult>)>& onDone) {
  auto result = std::make_shared<ListResult>();
  result->generation = job.generation;
  result->revision = job.snapshot.revision;
  result->reload = job.reload;
  result->showHidden = job.options.showHidden;
  result->key = job.key;
  result->names = std::make_shared<NameStore>();
  FolderRows all;
  size_t sent = 0;
  // The watch is armed on the notifier's thread a moment after navigating
  // asked for it; listing before that would leave a gap that only a second
  // listing closes. The wait is short and bounded: a watch that does not
  // come in time costs that second listing, never the first rows.
  if (job.awaitWatch) job.awaitWatch(kWatchArmingWait);
  const Clock::time_point start = Clock::now();
  const qint64 startNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  // A first listing of a directory another listing reads now takes its
  // entries from that reading; the listing began when the reading did.
  const bool shareable = !job.reload && job.kind == FolderKind::Directory;
  SharedReading::Place place;
  if (shareable) place = SharedReading::JoinOrBegin(job.dir, job.options, result->names, startNs);
  const std::unique_ptr<SharedReading::Follower> following = std::move(place.follower);
  if (following) result->names = following->Names();
  if (job.started) job.started->store(following ? following->Started() : startNs);
  const size_t expected = job.kind == FolderKind::Computer || job.kind == FolderKind::Location
                              ? 0
                              : ExpectedEntries(job.dir);
  Clock::time_point lastSent = start;
  // Taken once the listing has shown it is not a small one: a small folder
  // is listed before it would have waited its turn.
  std::optional<CpuTurn> turn;
  if (job.reload) YieldToGuiThread();  // a reload shows nothing until it is done
  const auto progress = [&] {
    if (turn) {
      turn->Beat();
    } else if (job.reload &&
               (all.size() >= kFirstBatchItems || Clock::now() - start >= kFirstBatchDelay)) {
      turn.emplace(CpuTurns::Listings(), *job.cancel);
    }
    if (job.reload) return;
    const Clock::time_point now = Clock::now();
    const bool due = sent == 0 ? (all.size() >= kFirstBatchItems || now - start >= kFirstBatchDelay)
                               : now - lastSent >= kBatchInterval;
    if (!due || all.size() == sent) return;
    auto batch = std::make_shared<ListBatch>();
    batch->generation = job.generation;
    batch->names = result->names;
    batch->items.assign(all.begin() + std::ptrdiff_t(sent), all.end());
    batch->listedSoFar = all.size();
    batch->expected = expected;
    const bool first = sent == 0;
    sent = all.size();
    lastSent = now;
    onBatch(std::move(batch));
    // The first rows go out at full speed; the rest of the listing (six
    // panes of it at start-up) must not keep the GUI thread from painting.
    // A follower only copies: it takes no turn.
    if (first) {
      YieldToGuiThread();
      if (!following) turn.emplace(CpuTurns::Listings(), *job.cancel);
    }
  };

  int error = 0;
  std::shared_ptr<std::vector<VolumeInfo>> volumes;
  NameStore& names = *result->names;
  all.reserve(expected);
  const HiddenNames hidden =
      job.kind == FolderKind::Computer || job.kind == FolderKind::Location || following
          ? HiddenNames()
          : ReadHiddenNames(job.dir);
  // The reader reads on while followers wait, though its own listing was
  // cancelled; what it then has is for them only.
  const std::shared_ptr<SharedReading> reading = std::move(place.reader);
  std::atomic<bool> readingCancelled{false};
  const auto readerProgress = [&] {
    reading->Publish(all);
    if (job.cancel->load() && !readingCancelled) readingCancelled = reading->StopUnlessFollowed();
    if (!job.cancel->load()) progress();
  };
  if (following) {
    // Entries come as the reader hands them over; batches go out as due.
    for (bool done = false; !done;) {
      if (job.cancel->load()) return;
      done = following->Take(all, sent == 0 ? kFirstBatchDelay : kBatchInterval, sent == 0, &error,
                             &result->apart);
      progress();
    }
  } else
    switch (job.kind) {
      case FolderKind::Desktop:
        AddDesktopItems(names, all);
        error = ListDirectory(job.dir, job.options, names, all, *job.cancel, progress, &hidden,
                              &result->apart);
        // No desktop directory is an empty desktop, not an error.
        if (error == ENOENT || error == ENOTDIR) error = 0;
        break;
      case FolderKind::Computer:
        volumes = std::make_shared<std::vector<VolumeInfo>>(MountedVolumes());
        ReadVolumeSizes(*volumes);
        AddVolumeItems(*volumes, names, all);
        break;
      case FolderKind::Directory:
        if (reading) {
          error = ListDirectory(job.dir, job.options, names, all, readingCancelled, readerProgress,
                                &hidden, &result->apart);
          reading->Finish(all, error, result->apart);
        } else {
          error = ListDirectory(job.dir, job.options, names, all, *job.cancel, progress, &hidden,
                                &result->apart);
        }
        break;
      case FolderKind::Location:
        error = ListLocation(job.dir, job.options, names, all, job.entries.get(), *job.cancel,
                             progress, &result->apart, &result->errorText);
        break;
    }
  if (job.cancel->load() || error == ECANCELED) return;
  result->volumes = volumes;
  result->error = error;
  if (error != 0 && job.reload) {
    onDone(std::move(result));
    return;
  }
  std::vector<quint32> order = SortedOrder(all, job.key, volumes.get(), job.cancel.get());
  if (job.cancel->load()) return;
  if (job.reload) {
    result->items = Gather(all, order);
    all = {};
    result->oldToNew = MatchRows(job.snapshot.names, result->items);
  } else if (sent == 0) {
    result->items = Gather(all, order);
  } else {
    result->tail.assign(all.begin() + std::ptrdiff_t(sent), all.end());
    result->rowOfSeq.resize(all.size());
    for (size_t k = 0; k < order.size(); ++k) result->rowOfSeq[all[order[k]].seq] = quint32(k);
    // The model holds a copy of what was sent: sorting in place keeps a
    // third copy of every row from the peak.
    PermuteInPlace(all, order);
    result->items = std::move(all);
  }
  all = {};  // before the model takes the result: the two must not peak together
  onDone(std::move(result));
}

std::shared_ptr<ChangeResult> RunChangeJob(const ChangeJob& job) {
  auto result = std::make_shared<ChangeResult>();
  result->generation = job.generation;
  result->revision = job.snapshot.revision;
  result->showHidden = job.options.showHidden;
  result->names = job.names;
  result->nextSeq = job.nextSeq;
  result->store = std::make_shared<NameStore>();
  // A location's names are looked at through GIO, one by one.
  const bool location = job.kind == FolderKind::Location;
  const TFd dir(location ? -1 : OpenDirectory(job.dir));
  if (!location && !dir.IsOpen()) {
    result->error = errno;
    return result;
  }
  const int fd = dir.Get();
  const HiddenNames hidden = location ? HiddenNames() : ReadHiddenNames(job.dir);
  const FolderRows& rows = job.snapshot.items;
  QHash<QByteArrayView, int> rowOf;
  if (job.withSnapshot) {
    rowOf.reserve(qsizetype(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
      if (!rows[r].Has(FolderItem::VirtualHome) && !rows[r].Has(FolderItem::VirtualComputer)) {
        rowOf.insert(rows[r].Name(), int(r));
      }
    }
  }
  QSet<QByteArray> seen;
  for (const QByteArray& name : job.names) {
    if (name.isEmpty() || name.contains('/') || name == "." || name == ".." ||
        seen.contains(name)) {
      continue;
    }
    seen.insert(name);
    ChangeResult::Change c;
    c.name = name;
    c.oldRow = rowOf.value(name, -1);
    c.exists = location
                   ? StatLocationEntry(job.dir, name, *result->store, c.item, job.entries.get())
                   : StatEntry(fd, name.constData(), *result->store, c.item);
    if (c.exists) {
      if (hidden.contains(name)) c.item.flags |= FolderItem::Hidden;
      const bool isHidden = c.item.Has(FolderItem::Hidden);
      const bool wanted = (isHidden ? job.options.hidden : true) &&
                          (c.item.IsFolder() ? job.options.folders : job.options.nonFolders);
      // A hidden item that is not shown is kept apart: not a row.
      if (wanted && isHidden && !job.options.showHidden) {
        result->apart.push_back(c.item);
        c.exists = false;
      } else {
        c.exists = wanted;
      }
    }
    if (job.withSnapshot) {
      if (c.oldRow < 0 && !c.exists) continue;
      if (c.exists) c.item.seq = c.oldRow >= 0 ? rows[size_t(c.oldRow)].seq : result->nextSeq++;
    }
    result->changes.push_back(c);
  }
  if (!job.withSnapshot || result->changes.size() <= kMaxRowByRowChanges) return result;

  // Many changes: build the new rows here and hand over one re-layout.
  FolderRows next = rows;
  std::vector<bool> removed(rows.size(), false);
  for (const ChangeResult::Change& c : result->changes) {
    if (c.oldRow >= 0 && !c.exists) removed[size_t(c.oldRow)] = true;
    if (c.oldRow >= 0 && c.exists) next[size_t(c.oldRow)] = c.item;
    if (c.oldRow < 0) next.push_back(c.item);
  }
  FolderRows kept;
  kept.reserve(next.size());
  for (size_t r = 0; r < next.size(); ++r) {
    if (r >= removed.size() || !removed[r]) kept.push_back(next[r]);
  }
  next = {};
  const std::vector<quint32> order = SortedOrder(kept, job.key, nullptr);
  result->items = Gather(kept, order);
  result->oldToNew = MatchRows(rows, result->items);
  result->replaced = true;
  result->changes.clear();
  return result;
}

std::shared_ptr<SortResult> RunSortJob(const SortJob& job) {
  auto result = std::make_shared<SortResult>();
  result->generation = job.generation;
  result->revision = job.snapshot.revision;
  result->key = job.key;
  result->order = SortedOrder(job.snapshot.items, job.key, job.volumes.get(), job.cancel.get());
  return result;
}

std::shared_ptr<LocateResult> RunLocateJob(const LocateJob& job) {
  auto result = std::make_shared<LocateResult>();
  result->generation = job.generation;
  // Starting at the folder itself: it may be back already.
  std::optional<TNamespace> at = job.folder;
  while (at && at->IsFileSystem()) {
    const TFd dir(OpenDirectory(at->RawPath(), O_PATH));
    if (dir.IsOpen()) break;
    at = at->Parent();
  }
  result->exists = at && *at == job.folder;
  result->nearest = at ? *at : TNamespace::Computer();
  return result;
}
