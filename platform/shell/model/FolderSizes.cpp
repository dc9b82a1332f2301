/*
 * Measures folders on a worker per request and keeps the results in a hash by raw name. Calculate
 * inserts an unfinished slot with a fresh ticket for each new name; OnProgress and OnMeasured fill
 * it later on the GUI thread. Two checks guard a slot: the generation rejects everything sent
 * before a cancel, the ticket rejects a result for one name that was forgotten and perhaps asked
 * for again. Finished is emitted when the last worker reports or when Cancel ends them.
 */
#include "platform/shell/model/FolderSizes.h"

#include <vector>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileSystem.h"
#include "platform/shell/model/PaneController.h"

FolderSizes::FolderSizes(PaneController* controller, QObject* parent)
    : QObject(parent),
      controller_(controller),
      channel_(MakeChannel(this)),
      fs_(RealFileSystem()),
      cancel_(NewCancelFlag()) {
  // Another folder, the same one listed afresh, or an inactive pane.
  connect(controller_, &PaneController::folderChanged, this, &FolderSizes::Clear);
  // A reset may list the same directory again, when the kept sizes could be out of date.
  connect(controller_->Model(), &QAbstractItemModel::modelReset, this, &FolderSizes::Clear);
  connect(controller_, &PaneController::namesChanged, this, &FolderSizes::Forget);
}

FolderSizes::~FolderSizes() {
  channel_->Close();
  cancel_->store(true);
}

void FolderSizes::Calculate(const QList<QByteArray>& names) {
  const QByteArray dir = controller_->Model()->RawDirectory();
  if (dir.isEmpty()) return;
  std::vector<std::pair<QByteArray, quint64>> work;
  for (const QByteArray& name : names) {
    // The first occurrence is inserted below, so a name given twice is measured once.
    if (name.isEmpty() || entries_.contains(name)) continue;
    const quint64 ticket = nextTicket_++;
    entries_.insert(name, {Entry{}, ticket});
    work.emplace_back(name, ticket);
    emit sizeChanged(name);
  }
  if (work.empty()) return;
  // This counts workers, not folders: three names in one call are one job.
  ++jobs_;
  // A worker of its own: a folder on a dead mount holds up no other pane.
  StartWorker([channel = channel_, fs = fs_, cancel = cancel_, generation = generation_, dir,
               work = std::move(work)] {
    for (const auto& item : work) {
      // Named copies: clang 14 cannot capture structured bindings in a lambda.
      const QByteArray& name = item.first;
      const quint64 ticket = item.second;
      // Leaving without OnJobDone is right here: Cancel has already set jobs_ to 0, and the
      // destructor has closed the channel.
      if (cancel->load()) return;
      const TreeSize size = MeasureTree(*fs, JoinPath(dir, name), *cancel, [&](const TreeSize& s) {
        channel->PostTo(&FolderSizes::OnProgress, generation, name, ticket, s);
      });
      // A walk that was cut short returns a partial size, which must not be posted as a finished
      // one.
      if (cancel->load()) return;
      channel->PostTo(&FolderSizes::OnMeasured, generation, name, ticket, size);
    }
    channel->PostTo(&FolderSizes::OnJobDone, generation);
  });
}

void FolderSizes::Cancel() {
  cancel_->store(true);
  // The raised flag stays with the old workers; the next Calculate needs one that is still down.
  cancel_ = NewCancelFlag();
  ++generation_;
  const bool was = jobs_ > 0;
  jobs_ = 0;
  // Names are collected first because removing from the hash while iterating over it would
  // invalidate the iterator.
  QList<QByteArray> unfinished;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    if (!it->entry.done) unfinished.append(it.key());
  for (const QByteArray& name : unfinished) {
    entries_.remove(name);
    emit sizeChanged(name);
  }
  if (was) emit finished();
}

void FolderSizes::Clear() {
  // Read before Cancel, which may itself empty the hash by removing the unfinished entries.
  const bool had = !entries_.isEmpty();
  Cancel();
  entries_.clear();
  if (had) emit cleared();
}

void FolderSizes::Forget(const QList<QByteArray>& names) {
  // The worker goes on measuring a forgotten name. If it held ticket 5 and is asked for again as
  // ticket 9, the late result for 5 no longer fits the slot.
  for (const QByteArray& name : names)
    if (entries_.remove(name) > 0) emit sizeChanged(name);
}

const FolderSizes::Entry* FolderSizes::Find(const QByteArray& name) const {
  // The pointer leads into the hash, so it holds only until entries_ next changes.
  const auto it = entries_.constFind(name);
  return it == entries_.constEnd() ? nullptr : &it->entry;
}

FolderSizes::Total FolderSizes::Sum() const {
  Total total;
  for (const Slot& slot : entries_) {
    const TreeSize& s = slot.entry.size;
    // An unfinished slot is counted even if it later proves to be a file, so the folder count can
    // drop when its result arrives.
    if (slot.entry.done && !s.isFolder) continue;  // a file or a link: no folder size
    ++total.folders;
    if (!slot.entry.done) ++total.measuring;
    total.size.bytes += s.bytes;
    total.size.files += s.files;
    total.size.folders += s.folders;
    total.size.unreadable += s.unreadable;
    total.size.otherDisks += s.otherDisks;
  }
  return total;
}

void FolderSizes::OnProgress(quint64 generation, QByteArray name, quint64 ticket, TreeSize size) {
  if (generation != generation_) return;
  const auto it = entries_.find(name);
  if (it == entries_.end() || it->ticket != ticket || it->entry.done) return;
  it->entry.size = size;
  emit sizeChanged(name);
}

void FolderSizes::OnMeasured(quint64 generation, QByteArray name, quint64 ticket, TreeSize size) {
  if (generation != generation_) return;
  const auto it = entries_.find(name);
  if (it == entries_.end() || it->ticket != ticket) return;  // changed meanwhile
  it->entry.size = size;
  it->entry.done = true;
  emit sizeChanged(name);
}

void FolderSizes::OnJobDone(quint64 generation) {
  if (generation != generation_ || jobs_ == 0) return;
  // Several Calculate calls can overlap; only the last job to end reports finished.
  if (--jobs_ == 0) emit finished();
}
