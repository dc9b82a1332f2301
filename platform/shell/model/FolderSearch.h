#pragma once
// FolderSearch: a search of a folder's tree for a pane (TreeSearch.h), on
// workers, every processor but the GUI thread's. Its hits come back in
// batches as plain values while it runs; a search started again or stopped
// drops whatever its workers still send. GUI thread only.
#include <QByteArray>
#include <QObject>
#include <memory>
#include <vector>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/TreeSearch.h"

class FolderSearch : public QObject {
  Q_OBJECT
 public:
  explicit FolderSearch(QObject* parent = nullptr);
  ~FolderSearch() override;

  // Searches under `root` (raw, absolute); a search under way stops first.
  void Start(const QByteArray& root, const SearchCriteria& criteria);
  // Stops the search; the hits found stay. finished follows at once.
  void Stop();
  bool IsRunning() const { return running_; }

  QByteArray Root() const { return root_; }
  const SearchCriteria& Criteria() const { return criteria_; }
  const std::vector<SearchHit>& Hits() const { return hits_; }
  // The counts so far (final once finished).
  const SearchStats& Stats() const { return stats_; }

 signals:
  void started();
  // Hits()[first ... first + count - 1] are new.
  void hitsAdded(int first, int count);
  void finished();

 private:
  void OnHits(quint64 generation, std::shared_ptr<std::vector<SearchHit>> hits);
  void OnDone(quint64 generation, SearchStats stats);

  std::shared_ptr<JobChannel> channel_;
  CancelFlag cancel_;
  quint64 generation_ = 0;
  bool running_ = false;
  QByteArray root_;
  SearchCriteria criteria_;
  std::vector<SearchHit> hits_;
  SearchStats stats_;
};
