/*
 * Runs one tree search at a time on a worker and gathers its hits on the GUI thread. Start hands
 * the worker its own copies of the channel, cancel flag and generation; batches return through
 * OnHits and the final counts through OnDone. Both Start and Stop raise the generation, so a
 * message already queued for an earlier search no longer matches and is ignored.
 */
#include "platform/shell/model/FolderSearch.h"

FolderSearch::FolderSearch(QObject* parent) : QObject(parent), channel_(MakeChannel(this)) {}

FolderSearch::~FolderSearch() {
  // The flag is null until the first Start.
  if (cancel_) cancel_->store(true);
  channel_->Close();
}

void FolderSearch::Start(const QByteArray& root, const SearchCriteria& criteria) {
  // Listeners get the old search's finished before the new one's started.
  Stop();
  ++generation_;
  root_ = root;
  criteria_ = criteria;
  hits_.clear();
  stats_ = {};
  cancel_ = NewCancelFlag();
  running_ = true;
  emit started();
  StartWorker([channel = channel_, cancel = cancel_, generation = generation_, root, criteria] {
    LowerThreadPriority();
    const SearchStats stats = SearchTree(
        root, criteria, BackgroundThreadBudget(), *cancel, [&](std::vector<SearchHit>&& hits) {
          channel->PostSmallTo(&FolderSearch::OnHits, generation,
                               std::make_shared<std::vector<SearchHit>>(std::move(hits)));
        });
    channel->PostSmallTo(&FolderSearch::OnDone, generation, stats);
  });
}

void FolderSearch::Stop() {
  if (!running_) return;
  cancel_->store(true);
  ++generation_;  // what the workers still send is dropped
  running_ = false;
  // The worker's own counts will be dropped, so the total is taken from the hits that arrived.
  stats_.found = qint64(hits_.size());
  stats_.cancelled = true;
  emit finished();
}

void FolderSearch::OnHits(quint64 generation, std::shared_ptr<std::vector<SearchHit>> hits) {
  if (generation != generation_ || hits->empty()) return;
  const int first = int(hits_.size());
  hits_.insert(hits_.end(), std::make_move_iterator(hits->begin()),
               std::make_move_iterator(hits->end()));
  stats_.found = qint64(hits_.size());
  // Moving the elements out leaves the batch's length intact. With 10 hits held, a batch of 3
  // gives hitsAdded(10, 3).
  emit hitsAdded(first, int(hits->size()));
}

void FolderSearch::OnDone(quint64 generation, SearchStats stats) {
  if (generation != generation_) return;
  running_ = false;
  stats_ = stats;
  emit finished();
}
