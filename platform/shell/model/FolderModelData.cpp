// FolderModel: what a row shows (texts, icons, hints, roles), item lookup,
// drag data and renaming.
#include <QDateTime>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/core/IconProvider.h"
#include "platform/shell/model/FolderModel.h"

namespace {

const QString kSystemFolder = QStringLiteral("System Folder");

// Must agree with the columns DisplayText fills: on Computer, 2 and 3 hold total and free bytes,
// elsewhere 1 holds the size. Cells and headers both ask here, so a caption is aligned like the
// numbers under it.
bool IsSizeColumn(FolderKind kind, int column) {
  return kind == FolderKind::Computer ? (column == 2 || column == 3) : column == 1;
}

}  // namespace

// A volume row keeps its index into volumes_ in the mode field. Other rows, a missing list or an
// index past its end give null, and callers then go on to treat the item as not a volume. The
// pointer leads into volumes_ itself, so use it at once and don't store it.
const VolumeInfo* FolderModel::Volume(const FolderItem& item) const {
  if (!item.Has(FolderItem::Volume) || !volumes_ || item.mode >= volumes_->size()) return nullptr;
  return &(*volumes_)[item.mode];
}

// For showing only: lookups, thumbnails and drags work on the raw bytes of Name(), not on this
// text.
QString FolderModel::DisplayName(const FolderItem& item) const {
  if (const VolumeInfo* v = Volume(item)) return v->DisplayName();
  if (kind_ == FolderKind::Location) return LocationDisplayName(item);
  return DecodeFileName(item.Name());
}

// --- types as they become known ---------------------------------------------

quint32 FolderModel::ShownType(const FolderItem& item, int row) const {
  // Only a file whose type is not yet stored goes on to the lookup by name below, which may have
  // to wait.
  if (item.type != FolderItem::kNoType || item.IsFolder() || item.Has(FolderItem::BrokenLink)) {
    return ItemType(item);
  }
  const quint32 type = FileTypes::Instance().TryTypeOfFile(item.Name());
  if (type != FileTypes::kNotYet) {
    // Stored in the item even from this const method, so the next paint takes the early return
    // above. ShowRenamed sets it back to kNoType.
    item.type = type;
    return type;
  }
  // Painted before the type database is read: shown generic now, and these
  // rows told to paint again when it is.
  const bool waiting = typesWaitFirst_ >= 0;
  // One span covers all waiting rows: row 7 gives 7 to 7, then row 3 widens it to 3 to 7. Rows
  // between are repainted too, which costs little and saves keeping a list.
  typesWaitFirst_ = waiting ? std::min(typesWaitFirst_, row) : row;
  typesWaitLast_ = std::max(typesWaitLast_, row);
  // Only the first waiting row registers the callback; later ones just widen the span.
  // OnTypesLoaded resets the span to -1, so a later wait can register again.
  if (!waiting) {
    auto* self = const_cast<FolderModel*>(this);
    FileTypes::WhenLoaded(self, [self] { self->OnTypesLoaded(); });
  }
  return FileTypes::kNotYet;
}

void FolderModel::OnTypesLoaded() {
  // Copied and reset before the signal goes out: a view that answers it by asking for types may
  // start a new wait, which a later reset would wipe out.
  const int first = typesWaitFirst_;
  // Rows may have gone while waiting. A span of 40 to 60 in a model now 50 rows long is cut to 40
  // to 49; with 30 rows left nothing is emitted.
  const int last = std::min(typesWaitLast_, rowCount() - 1);
  typesWaitFirst_ = typesWaitLast_ = -1;
  if (first < 0 || first > last) return;
  emit dataChanged(index(first, 0), index(last, columnCount() - 1),
                   {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, HintRole});
}

// Empty while the type is unknown. Asking also enters the row in the waiting span, so the text is
// filled in by a later repaint.
QString FolderModel::TypeText(const FolderItem& item, int row) const {
  const quint32 type = ShownType(item, row);
  return type == FileTypes::kNotYet ? QString() : FileTypes::Instance().Info(type).comment;
}

// --- texts -------------------------------------------------------------------

QString FolderModel::DisplayText(const FolderItem& item, int column, int row) const {
  // The name column is the same for every kind of row. For the rest, volumes are handled first,
  // then Home and Computer, since their columns mean something else or stay blank. The row number
  // matters only to TypeText, for the waiting span.
  if (column == 0) return DisplayName(item);
  if (const VolumeInfo* v = Volume(item)) {
    switch (column) {
      case 1:
        return v->TypeName();
      case 2:
        return FormatDataSize(v->bytesTotal);
      case 3:
        return FormatDataSize(v->bytesFree);
    }
    return {};
  }
  if (item.Has(FolderItem::VirtualHome) || item.Has(FolderItem::VirtualComputer)) {
    return column == 2 ? kSystemFolder : QString();
  }
  switch (column) {
    case 1:
      return item.IsFolder() ? QString() : FormatExplorerSize(item.size);
    case 2:
      return TypeText(item, row);
    case 3:
      return item.Has(FolderItem::NoDate) ? QString() : FormatDateTime(item.mtime);
    default:
      return LocationColumnText(item, column);
  }
  return {};
}

QString FolderModel::HintText(const FolderItem& item, int row) const {
  QStringList lines{DisplayName(item)};
  if (const VolumeInfo* v = Volume(item)) {
    lines << QStringLiteral("Type: %1").arg(v->TypeName())
          << QStringLiteral("Total Size: %1").arg(FormatDataSize(v->bytesTotal))
          << QStringLiteral("Free Space: %1").arg(FormatDataSize(v->bytesFree))
          << QStringLiteral("Location: %1").arg(DecodeFileName(item.Name()));
    return lines.join(QLatin1Char('\n'));
  }
  if (item.Has(FolderItem::VirtualHome) || item.Has(FolderItem::VirtualComputer)) {
    lines << QStringLiteral("Type: %1").arg(kSystemFolder);
    return lines.join(QLatin1Char('\n'));
  }
  lines << QStringLiteral("Type: %1").arg(TypeText(item, row));
  if (!item.IsFolder()) lines << QStringLiteral("Size: %1").arg(FormatDataSize(item.size));
  if (!item.Has(FolderItem::NoDate))
    lines << QStringLiteral("Date Modified: %1").arg(FormatDateTime(item.mtime));
  // The dimensions are read from the text keys stored in the thumbnail, as the image itself has
  // only the thumbnail's reduced size. Without both keys the line is left out.
  if (const auto t = thumbnails_.constFind(item.Name().toByteArray());
      t != thumbnails_.constEnd()) {
    const QString w = t->text(QStringLiteral("Thumb::Image::Width"));
    const QString h = t->text(QStringLiteral("Thumb::Image::Height"));
    if (!w.isEmpty() && !h.isEmpty()) lines << QStringLiteral("Dimensions: %1 x %2").arg(w, h);
  }
  if (item.Has(FolderItem::IsLink)) {
    lines << (item.Has(FolderItem::BrokenLink) ? QStringLiteral("Link to a missing item")
                                               : QStringLiteral("Link"));
  }
  return lines.join(QLatin1Char('\n'));
}

// Volumes, Home and Computer are settled before ShownType, so they never enter the span of rows
// waiting for a file type.
QIcon FolderModel::ItemIcon(const FolderItem& item, int row) const {
  if (const VolumeInfo* v = Volume(item)) {
    return ThemeIcon(v->IconName(), QStringLiteral("drive-harddisk"));
  }
  if (item.Has(FolderItem::VirtualHome)) {
    return ThemeIcon(QStringLiteral("user-home"), QStringLiteral("folder"));
  }
  if (item.Has(FolderItem::VirtualComputer)) {
    return ThemeIcon(QStringLiteral("computer"), QStringLiteral("drive-harddisk"));
  }
  const quint32 type = ShownType(item, row);
  // The generic icon is drawn at the same size as the one that replaces it.
  if (type == FileTypes::kNotYet) return ThemeIcon(QStringLiteral("text-x-generic"), {});
  return FileTypeIcon(type);
}

// --- QAbstractItemModel ------------------------------------------------------

// Name, Size, Type, Date Modified; the trash adds Original Location and
// Date Deleted.
constexpr int kColumns = 4;
constexpr int kTrashColumns = 6;

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
  // Only a Location can have more than kColumns columns, so other kinds compare with the constant
  // and skip the trash test in columnCount.
  if (parent.isValid() || row < 0 || size_t(row) >= items_.size() || column < 0 ||
      column >= (kind_ == FolderKind::Location ? columnCount() : kColumns))
    return {};
  return createIndex(row, column);
}

int FolderModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(items_.size());
}

// Works on ranges, so a row selected across all its columns counts once per range, not once per
// cell. Ranges are cut to the rows that exist: 5 to 20 in a model of 10 rows counts 5 to 9, and an
// empty model counts nothing.
FolderModel::Totals FolderModel::RowTotals(const QItemSelection& rows) const {
  Totals t;
  const int n = int(items_.size());
  for (const QItemSelectionRange& range : rows) {
    // Row numbers of another model, such as a proxy, would point at the wrong items here.
    if (range.parent().isValid() || range.model() != this) continue;
    const int last = std::min(range.bottom(), n - 1);
    for (int r = std::max(range.top(), 0); r <= last; ++r) {
      const FolderItem& item = items_[size_t(r)];
      if (item.IsFolder()) {
        ++t.folders;
      } else {
        ++t.files;
        t.bytes += item.size;
      }
    }
  }
  return t;
}

int FolderModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return IsTrashFolder() ? kTrashColumns : kColumns;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  // An index kept from before rows were removed may still look valid, so its row is checked
  // against the current count too.
  if (!index.isValid() || size_t(index.row()) >= items_.size()) return {};
  const FolderItem& item = items_[size_t(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return DisplayText(item, column, index.row());
    case Qt::EditRole:
      return column == 0 ? QVariant(DisplayName(item)) : QVariant();
    case Qt::DecorationRole:
      return column == 0 ? QVariant(ItemIcon(item, index.row())) : QVariant();
    case Qt::ToolTipRole:
    case HintRole:
      return HintText(item, index.row());
    case Qt::TextAlignmentRole:
      if (IsSizeColumn(kind_, column)) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case NamespaceRole:
      return QVariant::fromValue(ItemNamespace(index));
    case RawNameRole:
      return item.Name().toByteArray();
    case IsFolderRole:
      return item.IsFolder();
    case SizeRole:
      // Volumes are tested first so that they report their size in any case. Other folders give
      // -1, which tells them apart from an empty file with 0.
      if (item.Has(FolderItem::Volume)) return item.size;
      return item.IsFolder() ? qint64(-1) : item.size;
    case ModifiedRole:
      // No date gives an empty variant, not a date in 1970. The stored time is in milliseconds.
      if (item.IsVirtual() || item.Has(FolderItem::NoDate)) return {};
      return QDateTime::fromMSecsSinceEpoch(item.mtime);
    case MimeTypeRole:
      if (item.IsVirtual()) return QStringLiteral("inode/directory");
      return FileTypes::Instance().Info(ItemType(item)).mimeName;
    case IsHiddenRole:
      return item.Has(FolderItem::Hidden);
    case ThumbnailRole: {
      // Thumbnails are keyed by raw name, not by row, so they stay with their item when rows are
      // sorted or replaced.
      const auto it = thumbnails_.constFind(item.Name().toByteArray());
      return it == thumbnails_.constEnd() ? QVariant() : QVariant(*it);
    }
    case TargetUriRole:
    case OriginalPathRole:
      return LocationData(item, role);
  }
  return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation o, int role) const {
  // The bound also protects the at() below, so ColumnCaptions must hold at least columnCount()
  // entries.
  if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return ColumnCaptions().at(section);
  if (role == Qt::TextAlignmentRole && IsSizeColumn(kind_, section)) {
    return int(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || size_t(index.row()) >= items_.size()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  // Asked for every row at every layout: a plain folder's rows are all alike
  // and need not be read.
  if (kind_ == FolderKind::Directory) {
    f |= Qt::ItemIsDragEnabled;
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
  }
  if (kind_ == FolderKind::Location) {
    f |= Qt::ItemIsDragEnabled;
    if (index.column() == 0 && !IsTrashFolder()) {
      const FolderItem& item = items_[size_t(index.row())];
      // An item with no entry stays editable; only an entry that says it can't be renamed prevents
      // it. Trash rows never get this far.
      const auto entry = entries_ ? entries_->Find(item.Name()) : std::nullopt;
      if (!entry || entry->canRename) f |= Qt::ItemIsEditable;
    }
    return f;
  }
  const FolderItem& item = items_[size_t(index.row())];
  // Desktop and Computer rows differ from each other, so here the item is read: Home can be
  // dragged but not renamed, Computer neither.
  if (!item.Has(FolderItem::VirtualComputer)) f |= Qt::ItemIsDragEnabled;
  if (index.column() == 0 && !item.IsVirtual()) f |= Qt::ItemIsEditable;
  return f;
}

bool FolderModel::setData(const QModelIndex&, const QVariant&, int) {
  // Nothing is written from here: a rename is a file operation, which the
  // pane's commands start and then show with ShowRenamed.
  return false;
}

QStringList FolderModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

QMimeData* FolderModel::mimeData(const QModelIndexList& indexes) const {
  // The URLs are made from the raw bytes, so that names that are not UTF-8
  // reach the drop target unchanged.
  QByteArray uris;
  // A selection holds one index per column, and each row must give a single URL.
  QList<int> done;
  for (const QModelIndex& i : indexes) {
    if (!i.isValid() || done.contains(i.row())) continue;
    done.append(i.row());
    const TNamespace ns = ItemNamespace(i);
    const QByteArray path = ns.RawPath();
    if (path.isEmpty()) continue;
    // A Location's raw path goes in as it is, while a file path is turned into a URL first. Every
    // entry ends in CR LF, the last one too, as text/uri-list asks.
    uris += (ns.IsLocation() ? path : PathToFileUrl(path)) + "\r\n";
  }
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/uri-list"), uris);
  return mime;
}

Qt::DropActions FolderModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// --- items -------------------------------------------------------------------

TNamespace FolderModel::ItemNamespace(const QModelIndex& index) const {
  if (!index.isValid() || size_t(index.row()) >= items_.size()) return {};
  const FolderItem& item = items_[size_t(index.row())];
  // The flags decide before the name is used. A volume's name is already a full path, so joining
  // it to dir_ would be wrong; only ordinary rows are joined.
  if (item.Has(FolderItem::VirtualHome)) return TNamespace::Home();
  if (item.Has(FolderItem::VirtualComputer)) return TNamespace::Computer();
  if (item.Has(FolderItem::Volume)) return TNamespace::FromPath(item.Name().toByteArray());
  if (kind_ == FolderKind::Location) return folder_.Child(item.Name().toByteArray());
  return TNamespace::FromPath(JoinPath(dir_, item.Name()));
}

QByteArray FolderModel::ItemRawName(const QModelIndex& index) const {
  if (!index.isValid() || size_t(index.row()) >= items_.size()) return {};
  return items_[size_t(index.row())].Name().toByteArray();
}

QModelIndex FolderModel::IndexOfName(const QByteArray& rawName) const {
  for (size_t r = 0; r < items_.size(); ++r) {
    const FolderItem& item = items_[r];
    // Lengths are compared first, which rules out most rows without touching their bytes. Home and
    // Computer are passed over, so a real file with the same name is still found.
    if (item.nameLen == rawName.size() && item.Name() == rawName &&
        !(item.flags & (FolderItem::VirtualHome | FolderItem::VirtualComputer))) {
      return index(int(r), 0);
    }
  }
  return {};
}

QModelIndex FolderModel::IndexOfPath(const QByteArray& rawPath) const {
  // Taken before CleanPath, so the location lookup gets its argument unchanged.
  if (kind_ == FolderKind::Location) return IndexOfLocation(rawPath);
  const QByteArray path = CleanPath(rawPath);
  if (path.isEmpty()) return {};
  switch (kind_) {
    case FolderKind::Computer:
      return IndexOfName(path);
    case FolderKind::Desktop:
      // Home's row is found by its flag, as its path need not lie in dir_. Without such a row the
      // path is looked up like any other child.
      if (path == HomeDirectoryRaw()) {
        for (size_t r = 0; r < items_.size(); ++r) {
          if (items_[r].Has(FolderItem::VirtualHome)) return index(int(r), 0);
        }
      }
      [[fallthrough]];
    case FolderKind::Directory:
      // Only direct children match: with dir_ "/data/desk", "/data/desk/a.txt" looks up "a.txt",
      // while "/data/desk/sub/a.txt" gives an invalid index.
      if (path == "/" || ParentPath(path) != dir_) return {};
      return IndexOfName(BaseName(path));
    case FolderKind::Location:
      break;
  }
  return {};
}

QModelIndex FolderModel::IndexOfPath(const QString& path) const {
  return IndexOfPath(EncodeFileName(path));
}

QModelIndex FolderModel::IndexOf(const TNamespace& item) const {
  if (item.IsComputer()) {
    for (size_t r = 0; r < items_.size(); ++r) {
      if (items_[r].Has(FolderItem::VirtualComputer)) return index(int(r), 0);
    }
    return {};
  }
  if (item.IsLocation()) return IndexOfLocation(item.Uri());
  return item.IsFileSystem() ? IndexOfPath(item.RawPath()) : QModelIndex();
}

// Returns at most count rows, longest name first. With count 2 and lengths 5, 9, 3, 7, the heap
// fills with 5 and 9, 3 is skipped, 7 pushes out 5, and the result is rows 1 and 3.
std::vector<int> FolderModel::LongestNameRows(size_t count) const {
  // A heap of the longest so far, shortest on top: one pass over lengths.
  using Entry = std::pair<quint16, int>;
  const auto longer = [](const Entry& a, const Entry& b) { return a.first > b.first; };
  std::vector<Entry> heap;
  heap.reserve(count + 1);
  // The test on count keeps front() below from being called on an empty heap when count is 0.
  for (size_t r = 0; r < items_.size() && count > 0; ++r) {
    const quint16 len = items_[r].nameLen;
    if (heap.size() == count && len <= heap.front().first) continue;
    heap.emplace_back(len, int(r));
    std::push_heap(heap.begin(), heap.end(), longer);
    if (heap.size() > count) {
      std::pop_heap(heap.begin(), heap.end(), longer);
      heap.pop_back();
    }
  }
  std::sort_heap(heap.begin(), heap.end(), longer);
  std::vector<int> rows;
  rows.reserve(heap.size());
  for (const Entry& e : heap) rows.push_back(e.second);
  return rows;
}

void FolderModel::SetThumbnail(const QModelIndex& index, const QImage& image) {
  if (!index.isValid() || size_t(index.row()) >= items_.size()) return;
  thumbnails_.insert(items_[size_t(index.row())].Name().toByteArray(), image);
  emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(0), {ThumbnailRole});
}

// --- renaming ----------------------------------------------------------------

QModelIndex FolderModel::ShowRenamed(const QByteArray& rawOld, const QByteArray& rawNew) {
  // Shows a finished rename and returns the item's row, or an invalid index if neither name has
  // one. Equal names change nothing and emit no signal.
  if (rawOld == rawNew) return IndexOfName(rawNew);
  const QModelIndex shown = IndexOfName(rawNew);
  const QModelIndex old = IndexOfName(rawOld);
  if (shown.isValid()) {
    // The new name is shown already (a listing or a change delivered it):
    // one row for the item, never two.
    if (old.isValid() && old != shown) {
      beginRemoveRows({}, old.row(), old.row());
      items_.erase(items_.begin() + old.row());
      ++revision_;
      endRemoveRows();
    }
    // Looked up again because a plain index doesn't follow the removal: with the old row 3 gone, a
    // new name at row 8 is now at 7.
    const QModelIndex row = IndexOfName(rawNew);
    emit renamed(row);
    return row;
  }
  if (!old.isValid()) return {};  // the row went meanwhile; the notifier brings the new name
  FolderItem& item = items_[size_t(old.row())];
  // Items only point at their name bytes, so the new name needs a store that lives as long as the
  // row. Pointer and length must be changed together.
  if (!renamed_) renamed_ = std::make_shared<NameStore>();
  item.name = renamed_->Add(rawNew);
  item.nameLen = quint16(rawNew.size());
  // Only the Hidden bit is worked out anew: renaming "a" to ".a" sets it, the reverse clears it,
  // and the other flags stay.
  item.flags = quint8((item.flags & ~FolderItem::Hidden) |
                      (rawNew.startsWith('.') ? FolderItem::Hidden : 0));
  // The new name may mean another type, as when "a.txt" becomes "a.png", so the next paint looks
  // it up again.
  item.type = FolderItem::kNoType;
  if (const auto t = thumbnails_.find(rawOld); t != thumbnails_.end()) {
    // Copied out first, since erasing ends the iterator's use.
    const QImage image = *t;
    thumbnails_.erase(t);
    thumbnails_.insert(rawNew, image);
  }
  ++revision_;  // jobs started on the old name look again
  const int row = old.row();
  // Persistent, because the move to the sorted position below may change the row number before it
  // is announced and returned.
  const QPersistentModelIndex renamedRow(index(row, 0));
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  // While a listing runs, rows stay where they are and are sorted after it;
  // the listing may deliver the new name too.
  if (IsLoading()) {
    // The flag also makes RowsOfNames scan all rows: its binary search needs name order, which
    // this row may now break.
    pending_.resort = true;
    if (IsFirstListing()) renamedWhileLoading_.insert(rawNew);
  } else {
    MoveToSortedPosition(row);
  }
  emit renamed(renamedRow);
  return renamedRow;
}
