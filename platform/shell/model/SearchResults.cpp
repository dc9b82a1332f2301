/*
 * Shows the hits of a FolderSearch as table rows without copying them: order_ holds, row by row,
 * an index into the search's hits, and sorting or removing rows changes that list and not the
 * hits. Unsorted, new hits become rows as soon as they are announced. Sorted, they gather in
 * waiting_ until the timer, the end of the search or a new sort brings them in. Changes of order
 * run through Reorder, which keeps persistent indexes on the hits they stood for.
 */
#include "platform/shell/model/SearchResults.h"

#include <QDir>
#include <QMimeData>
#include <QSet>
#include <algorithm>
#include <functional>
#include <iterator>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/core/IconProvider.h"
#include "platform/shell/core/NaturalCompare.h"

namespace {

// The slash is part of the prefix tested: with the home /home/me, /home/me/docs becomes ~/docs
// while /home/me2 stays whole.
QString Shown(const QByteArray& rawPath) {
  const QString path = DecodeFileName(rawPath);
  const QString home = QDir::homePath();
  if (path == home) return QStringLiteral("~");
  if (path.startsWith(home + u'/')) return QStringLiteral("~") + path.mid(home.size());
  return path;
}

// The view points into `path` and is valid only as long as that array lives unchanged. Without a
// slash lastIndexOf gives -1, and the whole path is the name.
QByteArrayView NamePart(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return QByteArrayView(path).sliced(slash + 1);
}

// Expects a path with a slash. For /a/b the slash is at 2 and the result is /a; for /etc it is at
// 0, and the minimum of 1 keeps the root's own slash instead of an empty folder. The result is a
// view into `path`, as above.
QByteArrayView FolderPart(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return QByteArrayView(path).first(std::max<qsizetype>(slash, 1));
}

}  // namespace

SearchResults::SearchResults(FolderSearch* search, QObject* parent)
    : QAbstractTableModel(parent), search_(search) {
  connect(search_, &FolderSearch::started, this, &SearchResults::Started);
  connect(search_, &FolderSearch::hitsAdded, this, &SearchResults::HitsAdded);
  // The counts in the status follow the search's end.
  connect(search_, &FolderSearch::finished, this, [this] {
    // Hits still waiting become rows first, so that whoever reads the counts on the signal below
    // finds the last ones included.
    MergeWaiting();
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
  });
  // Hits of a sorted search join the rows ten times a second in one merge:
  // a row inserted for each would cost a move of every row after it, and a
  // search of a big tree brings hundreds of thousands.
  merge_ = new QTimer(this);
  merge_->setSingleShot(true);
  merge_->setInterval(100);
  connect(merge_, &QTimer::timeout, this, &SearchResults::MergeWaiting);
}

// The indexes in order_ and waiting_ belong to the hits of the search before, so both are emptied
// within the reset. The sort column stays, and the hits of the new search come in sorted by it.
void SearchResults::Started() {
  beginResetModel();
  order_.clear();
  gone_.clear();
  waiting_.clear();
  merge_->stop();
  endResetModel();
}

void SearchResults::HitsAdded(int first, int count) {
  gone_.resize(search_->Hits().size(), false);
  if (sortColumn_ < 0) {
    // The last row is inclusive: 3 hits joining 10 rows are announced as rows 10 to 12.
    beginInsertRows({}, int(order_.size()), int(order_.size()) + count - 1);
    for (int i = first; i < first + count; ++i) order_.push_back(size_t(i));
    endInsertRows();
    return;
  }
  for (int i = first; i < first + count; ++i) waiting_.push_back(size_t(i));
  // A running timer is left to run out. Starting it again for each batch would put the merge off
  // for as long as hits keep coming faster than the interval.
  if (!merge_->isActive()) merge_->start();
}

// Relies on order_ being sorted by Before already, which sort() sees to when the column changes;
// then only the new hits need sorting. Called early, it stops the timer, as nothing is left for it
// to do.
void SearchResults::MergeWaiting() {
  merge_->stop();
  if (waiting_.empty()) return;
  const auto before = [this](size_t a, size_t b) { return Before(a, b); };
  std::sort(waiting_.begin(), waiting_.end(), before);
  if (waiting_.size() == 1) {
    // A single hit goes in as an ordinary row insertion, its place found by binary search.
    const auto at = std::upper_bound(order_.begin(), order_.end(), waiting_.front(), before);
    const int row = int(at - order_.begin());
    beginInsertRows({}, row, row);
    order_.insert(at, waiting_.front());
    waiting_.clear();
    endInsertRows();
    return;
  }
  Reorder([&] {
    std::vector<size_t> merged;
    merged.reserve(order_.size() + waiting_.size());
    // Both lists are in the same order here, so one pass over them is enough.
    std::merge(order_.begin(), order_.end(), waiting_.begin(), waiting_.end(),
               std::back_inserter(merged), before);
    order_.swap(merged);
    waiting_.clear();
  });
}

// A strict order without ties, as the sort, the merge and the binary search need: hits that
// compare equal fall back to their index, the order found. That holds in both directions; a
// descending sort by size still shows two files of equal size in the order they came.
bool SearchResults::Before(size_t a, size_t b) const {
  const SearchHit& x = search_->Hits()[a];
  const SearchHit& y = search_->Hits()[b];
  int c = 0;
  switch (sortColumn_) {
    case Name:
      // Folders first, as in a folder.
      if (x.isDir != y.isDir) return x.isDir;
      c = NaturalCompare(NamePart(x.path), NamePart(y.path));
      break;
    case Folder:
      c = NaturalCompare(FolderPart(x.path), FolderPart(y.path));
      if (c == 0) c = NaturalCompare(NamePart(x.path), NamePart(y.path));
      break;
    case Size:
      c = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
      break;
    case Modified:
      c = x.mtime < y.mtime ? -1 : x.mtime > y.mtime ? 1 : 0;
      break;
    default:
      // Column -1, the order found: sorting by it brings the hits back to the order in which they
      // came, whatever sortOrder_ says.
      return a < b;
  }
  // Without this, a descending sort would still be valid but equal hits would have no fixed place
  // among each other.
  if (c == 0) return a < b;
  return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

void SearchResults::sort(int column, Qt::SortOrder order) {
  // Hits waiting for the old order become rows first (sorted below).
  if (!waiting_.empty()) {
    const int first = int(order_.size());
    beginInsertRows({}, first, first + int(waiting_.size()) - 1);
    order_.insert(order_.end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
    endInsertRows();
    merge_->stop();
  }
  // A column out of range, such as the -1 a view uses for no sorting, means the order found;
  // HitsAdded then adds rows directly again.
  sortColumn_ = column >= 0 && column < ColumnCount ? column : -1;
  sortOrder_ = order;
  Reorder([this] {
    std::stable_sort(order_.begin(), order_.end(),
                     [this](size_t a, size_t b) { return Before(a, b); });
  });
}

// `change` may rearrange order_ and add hits to it, but must not drop one: a dropped hit would map
// to row -1, and the persistent indexes on it would become invalid.
void SearchResults::Reorder(const std::function<void()>& change) {
  // Persistent indexes (the selection, the current row) follow their hits.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList from = persistentIndexList();
  std::vector<size_t> hitOf;
  hitOf.reserve(size_t(from.size()));
  // Row numbers mean nothing after the change, so the hit behind each index is noted before it.
  for (const QModelIndex& i : from) hitOf.push_back(order_[size_t(i.row())]);
  change();
  // The way back from hit to row, built in one pass, so that a large selection needs no search
  // through the rows for each index.
  std::vector<int> rowOfHit(search_->Hits().size(), -1);
  for (size_t r = 0; r < order_.size(); ++r) rowOfHit[order_[r]] = int(r);
  QModelIndexList to;
  to.reserve(from.size());
  for (qsizetype k = 0; k < from.size(); ++k)
    to.append(index(rowOfHit[hitOf[size_t(k)]], from[k].column()));
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SearchResults::Forget(const QList<QByteArray>& paths) {
  const QSet<QByteArray> going(paths.begin(), paths.end());
  // From the last row up, so that an erased row shifts only rows already looked at. Each row goes
  // with its own pair of signals, which keeps the numbers the views hold right at each step.
  for (int r = int(order_.size()) - 1; r >= 0; --r) {
    if (!going.contains(Hit(r).path)) continue;
    beginRemoveRows({}, r, r);
    gone_[order_[size_t(r)]] = true;
    order_.erase(order_.begin() + r);
    endRemoveRows();
  }
}

QByteArray SearchResults::PathOf(const QModelIndex& index) const {
  return index.isValid() ? Hit(index.row()).path : QByteArray();
}

// Names what was asked for: the name text, the content in quotes, or both joined as “%1 holding
// “%2””; with neither it says everything.
QString SearchResults::Title() const {
  const SearchCriteria& c = search_->Criteria();
  QString what = c.name.text;
  if (!c.content.isEmpty())
    what = what.isEmpty() ? tr("“%1”").arg(QString::fromUtf8(c.content))
                          : tr("%1 holding “%2”").arg(what, QString::fromUtf8(c.content));
  if (what.isEmpty()) what = tr("everything");
  return tr("Search: %1 in %2").arg(what, Shown(search_->Root()));
}

QString SearchResults::StatusText() const {
  const SearchStats& s = search_->Stats();
  // The number is that of the rows, so hits still in waiting_ are not counted until they are
  // merged. %L1 writes it with the grouping of the user's locale.
  QString text = rowCount() == 1 ? tr("1 found") : tr("%L1 found").arg(rowCount());
  if (s.unreadable > 0) text += tr(", %L1 could not be read").arg(s.unreadable);
  if (s.otherMounts > 0) text += tr(", %L1 on other disks left out").arg(s.otherMounts);
  if (search_->IsRunning())
    text += tr(", searching…");
  else if (s.cancelled)
    text += tr(", stopped");
  return text;
}

int SearchResults::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(order_.size());
}

int SearchResults::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResults::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SearchHit& h = Hit(index.row());
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case Name:
          return DecodeFileName(NamePart(h.path));
        case Folder:
          return Shown(FolderPart(h.path).toByteArray());
        case Size:
          // A folder's size cell stays blank, though SizeRole still gives the hit's number.
          return h.isDir ? QString() : FormatExplorerSize(h.size);
        case Modified:
          return FormatDateTime(h.mtime);
      }
      return {};
    case Qt::DecorationRole: {
      if (index.column() != Name) return {};
      if (h.isDir) return ThemeIcon(QStringLiteral("folder"), {});
      // Never waits for the type database: generic until it is read.
      const quint32 type = FileTypes::Instance().TryTypeOfFile(NamePart(h.path));
      return type == FileTypes::kNotYet ? ThemeIcon(QStringLiteral("text-x-generic"), {})
                                        : FileTypeIcon(type);
    }
    case Qt::ToolTipRole:
      return DecodeFileName(h.path);
    case Qt::TextAlignmentRole:
      return index.column() == Size ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case RawPathRole:
      return h.path;
    case IsFolderRole:
      return h.isDir;
    case SizeRole:
      return h.size;
    case ModifiedRole:
      return h.mtime;
  }
  return {};
}

Qt::ItemFlags SearchResults::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                         : Qt::NoItemFlags;
}

QStringList SearchResults::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

QMimeData* SearchResults::mimeData(const QModelIndexList& indexes) const {
  // From the raw bytes, as the folder's items: names that are not UTF-8
  // reach the drop target unchanged.
  QByteArray uris;
  // A selected row comes with an index for each of its columns; without this set its file would be
  // listed once per column.
  QSet<int> done;
  for (const QModelIndex& i : indexes) {
    if (!i.isValid() || done.contains(i.row())) continue;
    done.insert(i.row());
    // Each address ends with CR LF, as the text/uri-list format asks.
    uris += PathToFileUrl(Hit(i.row()).path) + "\r\n";
  }
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/uri-list"), uris);
  return mime;
}

Qt::DropActions SearchResults::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

QVariant SearchResults::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Name:
      return tr("Name");
    case Folder:
      return tr("Folder");
    case Size:
      return tr("Size");
    case Modified:
      return tr("Date Modified");
  }
  return {};
}
