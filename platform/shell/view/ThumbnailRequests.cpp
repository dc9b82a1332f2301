#include "platform/shell/view/ThumbnailRequests.h"

#include <QDateTime>
#include <QEvent>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <cmath>

#include "platform/shell/model/FolderModel.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ItemDelegate.h"

namespace {

// Long enough to gather a burst of scroll steps into one pass, short enough
// that pictures follow the scrolling.
constexpr int kCoalesceMs = 30;

enum Priority { kBehind = 1, kAhead = 2, kInSight = 3 };

}  // namespace

TThumbnailRequests::TThumbnailRequests(TVirtualExplorerListviewEx* listview, JobPool* pool)
    : QObject(listview),
      listview_(listview),
      model_(listview->Model()),
      view_(listview->MirrorView()),
      loader_(new ThumbnailLoader(pool, this)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kCoalesceMs);
  connect(&timer_, &QTimer::timeout, this, &TThumbnailRequests::Update);
  connect(loader_, &ThumbnailLoader::ready, this, &TThumbnailRequests::OnReady);
  // Types only a thumbnailer handles are asked for once those are known.
  connect(loader_, &ThumbnailLoader::thumbnailersKnown, this, &TThumbnailRequests::Schedule);

  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    LeaveFolder();
    Schedule();
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TThumbnailRequests::Schedule);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &TThumbnailRequests::Schedule);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &TThumbnailRequests::Schedule);
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            // A changed item lost its thumbnail; the ones this class set need nothing.
            if (roles != QList<int>{FolderModel::ThumbnailRole}) Schedule();
          });
  connect(listview_->Controller(), &PaneController::folderChanged, this,
          &TThumbnailRequests::Schedule);
  // The style switch sets the mirror view's icon size.
  connect(view_, &QAbstractItemView::iconSizeChanged, this, &TThumbnailRequests::Schedule);
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &TThumbnailRequests::Schedule);
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &TThumbnailRequests::Schedule);
  viewport_ = view_->viewport();
  viewport_->installEventFilter(this);
  // The pane's children go in the order they came, the model first: from
  // then on nothing here may run.
  connect(model_, &QObject::destroyed, this, [this] {
    timer_.stop();
    disconnect(loader_, nullptr, this, nullptr);
    model_ = nullptr;
  });
  if (auto* delegate = qobject_cast<TItemDelegate*>(view_->itemDelegate()))
    delegate->SetThumbsOptions(listview_->ThumbsOptions());
}

TThumbnailRequests::~TThumbnailRequests() {
  if (group_) loader_->CancelGroup(group_);
}

bool TThumbnailRequests::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ && model_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    Schedule();
  return QObject::eventFilter(watched, event);
}

void TThumbnailRequests::Schedule() {
  if (!model_) return;
  // Not restarted while running: during a long scroll it still fires.
  if (!timer_.isActive()) timer_.start();
}

void TThumbnailRequests::LeaveFolder() {
  if (group_) loader_->CancelGroup(group_);
  group_ = 0;
  inflight_.clear();
  failed_.clear();
}

void TThumbnailRequests::WithdrawAll() {
  for (auto it = inflight_.begin(); it != inflight_.end();) {
    if (ThumbnailLoader::Withdraw(it.value()))
      it = inflight_.erase(it);
    else
      ++it;
  }
}

QByteArray TThumbnailRequests::RawPathOf(int row) const {
  QByteArray dir = model_->RawDirectory();
  if (dir.isEmpty()) return {};
  if (!dir.endsWith('/')) dir += '/';
  return dir + model_->index(row, 0).data(FolderModel::RawNameRole).toByteArray();
}

std::pair<int, int> TThumbnailRequests::VisibleRows() const {
  const int rows = model_->rowCount();
  if (rows == 0) return {-1, -1};
  const int height = view_->viewport()->height();
  // Rows flow left to right, then down: their tops never decrease, so the
  // rows in sight are found by bisection.
  const auto rect = [&](int row) { return view_->visualRect(model_->index(row, 0)); };
  if (!rect(0).isValid()) return {-1, -1};  // not laid out yet
  int lo = 0, hi = rows;                    // first row whose bottom is in sight
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (rect(mid).bottom() < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int first = lo;
  hi = rows;  // first row whose top is below the view
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (rect(mid).top() < height)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int last = lo - 1;
  if (first >= rows || last < first) return {-1, -1};
  return {first, last};
}

void TThumbnailRequests::Update() {
  if (folder_ != model_->Folder()) {
    LeaveFolder();
    folder_ = model_->Folder();
  }
  if (listview_->ViewStyle() != vsxThumbs || !view_->isVisible()) {
    WithdrawAll();
    return;
  }
  const auto [first, last] = VisibleRows();
  if (first < 0) {
    if (model_->rowCount() > 0) Schedule();  // the view lays its items out later
    return;
  }
  if (!group_) group_ = JobPool::NewGroup();
  const int rows = model_->rowCount();
  const int span = last - first + 1;
  const int edge = int(std::lround(view_->iconSize().width() * view_->devicePixelRatioF()));

  QSet<QByteArray> wanted;
  const auto want = [&](int row, int priority) {
    const QModelIndex index = model_->index(row, 0);
    if (index.data(FolderModel::IsFolderRole).toBool()) return;
    if (!index.data(FolderModel::ThumbnailRole).isNull()) return;
    const QString mime = index.data(FolderModel::MimeTypeRole).toString();
    if (!loader_->CanThumbnail(mime)) return;
    const QByteArray path = RawPathOf(row);
    if (path.isEmpty()) return;
    const qint64 mtime = index.data(FolderModel::ModifiedRole).toDateTime().toMSecsSinceEpoch();
    if (const auto f = failed_.constFind(path); f != failed_.constEnd() && *f == mtime) return;
    wanted.insert(path);
    const auto it = inflight_.constFind(path);
    // A queued request is asked again, so that the new order holds.
    if (it != inflight_.constEnd() && !ThumbnailLoader::Withdraw(*it)) return;  // running
    inflight_.insert(path, loader_->Request(group_, priority, path, mime, edge));
  };
  for (int row = first; row <= last; ++row) want(row, kInSight);
  for (int row = last + 1; row < std::min(rows, last + 1 + span); ++row) want(row, kAhead);
  for (int row = first - 1; row >= std::max(0, first - span); --row) want(row, kBehind);

  for (auto it = inflight_.begin(); it != inflight_.end();) {
    if (!wanted.contains(it.key()) && ThumbnailLoader::Withdraw(it.value()))
      it = inflight_.erase(it);
    else
      ++it;
  }
}

void TThumbnailRequests::OnReady(quint64 group, const QByteArray& rawPath, const QImage& image,
                                 const QSize& original) {
  if (group != group_) return;
  inflight_.remove(rawPath);
  const QModelIndex index = model_->IndexOfPath(rawPath);
  if (!index.isValid()) return;
  if (image.isNull()) {
    // The type icon stays; tried again only once the file changes.
    failed_.insert(rawPath, index.data(FolderModel::ModifiedRole).toDateTime().toMSecsSinceEpoch());
    return;
  }
  QImage thumb = image;
  if (original.isValid()) {
    // The hint shows the picture's dimensions.
    thumb.setText(QStringLiteral("Thumb::Image::Width"), QString::number(original.width()));
    thumb.setText(QStringLiteral("Thumb::Image::Height"), QString::number(original.height()));
  }
  model_->SetThumbnail(index, thumb);
}
