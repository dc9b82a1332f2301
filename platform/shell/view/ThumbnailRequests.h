#pragma once
// TThumbnailRequests: what a pane asks the thumbnail loader for. In the
// Thumbnails style it requests the rows in sight first, then a screenful
// ahead and behind; rows scrolled away are withdrawn while still queued.
// Scrolling, resizing and new rows are coalesced by a short single-shot
// timer. Leaving the folder cancels all of its work at once (one pool group
// per folder shown). Results go to the folder model (ThumbnailRole).
#include <QHash>
#include <QImage>
#include <QObject>
#include <QTimer>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/thumbs/ThumbnailLoader.h"

class QListView;
class FolderModel;
class TVirtualExplorerListviewEx;

class TThumbnailRequests : public QObject {
  Q_OBJECT
 public:
  // Lives as the list view's child; uses the shared pool unless given one.
  explicit TThumbnailRequests(TVirtualExplorerListviewEx* listview, JobPool* pool = nullptr);
  ~TThumbnailRequests() override;

  ThumbnailLoader* Loader() const { return loader_; }
  // The pool group of the folder shown (0 before any request).
  JobPool::Group Group() const { return group_; }
  // Requests still queued or running.
  int InFlight() const { return int(inflight_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Schedule();
  void Update();
  void LeaveFolder();
  void WithdrawAll();
  void OnReady(quint64 group, const QByteArray& rawPath, const QImage& image,
               const QSize& original);
  // First and last row in sight, or {-1, -1}.
  std::pair<int, int> VisibleRows() const;
  QByteArray RawPathOf(int row) const;

  TVirtualExplorerListviewEx* listview_;
  FolderModel* model_;
  QListView* view_;
  QWidget* viewport_;
  ThumbnailLoader* loader_;
  QTimer timer_;
  JobPool::Group group_ = 0;
  TNamespace folder_;
  QHash<QByteArray, ThumbnailLoader::Ticket> inflight_;  // by raw path
  QHash<QByteArray, qint64> failed_;                     // raw path → the mtime that failed
};
