/*
 * Supplies the rows of an address list that looks like a tree but is a flat model: each row
 * carries a level, which the delegate turns into indentation. Build makes all rows anew from the
 * current folder, volumes_ and places_, and returns the row of the current folder. SetVolumes only
 * stores the volumes and tells whether they changed; the rows follow at the next Build.
 */
#include "platform/shell/view/AddressModel.h"

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/IconProvider.h"
#include "platform/shell/core/LocationUri.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

constexpr int kIndent = 12;

QIcon Themed(const QString& name, QStyle::StandardPixmap fallback) {
  const QIcon icon = ThemeIcon(name, {});
  return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

// True only strictly below `root`, never for `root` itself. The added slash keeps /mnt/ab from
// counting as below /mnt/a; "/" needs its own case, since "//" would match no ordinary path.
bool IsUnder(const QByteArray& path, const QByteArray& root) {
  if (root == "/") return path.startsWith('/') && path != "/";
  return path.startsWith(root + '/');
}

}  // namespace

TAddressModel::TAddressModel(QObject* parent) : QAbstractListModel(parent) {}

// Folders that are neither in the file system nor a location give their plain name even when
// `fullPath` is set.
QString TAddressModel::TextFor(const TNamespace& ns, bool fullPath) {
  if (fullPath && ns.IsFileSystem()) return ns.GetNameForParsing();
  if (fullPath && ns.IsLocation()) return LocationShownUri(ns.Uri());
  return ns.GetNameInFolder();
}

// Returns -1 only when `current` is null. The model reset makes earlier indexes and row numbers
// invalid, so callers must take the returned row.
int TAddressModel::Build(const TNamespace* current, bool fullPath) {
  beginResetModel();
  entries_.clear();
  const QIcon folderIcon = Themed(QStringLiteral("folder"), QStyle::SP_DirIcon);
  auto add = [&](const TNamespace& ns, int level, QIcon icon, QString name = {}) {
    Entry e;
    e.ns = ns;
    e.level = level;
    e.name = name.isEmpty() ? ns.GetNameInFolder() : name;
    e.text = TextFor(ns, fullPath);
    e.icon = std::move(icon);
    entries_.push_back(std::move(e));
  };
  // The folders from `anchor` (exclusive) down to the current folder.
  auto addChain = [&](const QByteArray& anchor, int level) {
    // Adds nothing when the current folder is the anchor itself, whose row is already there.
    if (!current || !current->IsFileSystem() || !IsUnder(current->RawPath(), anchor)) return;
    std::vector<TNamespace> chain;
    // Climbs from the current folder, so the chain is deepest first and is added in reverse. With
    // the anchor /mnt at level 2 and /mnt/a/b as the current folder, it holds b, a and gives the
    // rows a at level 3 and b at level 4.
    for (std::optional<TNamespace> p = *current; p && p->IsFileSystem() && p->RawPath() != anchor;
         p = p->Parent())
      chain.push_back(*p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) add(*it, ++level, folderIcon);
  };

  const TNamespace home = TNamespace::Home();
  const bool inHome =
      current && current->IsFileSystem() && IsUnder(current->RawPath(), home.RawPath());
  add(TNamespace::Desktop(), 0, Themed(QStringLiteral("user-desktop"), QStyle::SP_DesktopIcon));
  add(home, 1, Themed(QStringLiteral("user-home"), QStyle::SP_DirHomeIcon), QStringLiteral("Home"));
  if (inHome) addChain(home.RawPath(), 1);
  add(TNamespace::Computer(), 1, Themed(QStringLiteral("computer"), QStyle::SP_ComputerIcon));

  // The current folder hangs below the volume that holds it. The same
  // volumes as in Computer, read from the mount table by a worker.
  const std::vector<VolumeInfo>& volumes = volumes_;
  QByteArray holder;
  // The longest matching mount point wins: with volumes at / and /mnt/usb, the folder /mnt/usb/x
  // belongs to /mnt/usb. Folders below home already hang under the Home row and are left out here.
  if (current && current->IsFileSystem() && !inHome)
    for (const VolumeInfo& v : volumes) {
      const QByteArray& root = v.mountPoint;
      if ((current->RawPath() == root || IsUnder(current->RawPath(), root)) &&
          root.size() > holder.size())
        holder = root;
    }
  for (const VolumeInfo& v : volumes) {
    const QString root = DecodeFileName(v.mountPoint);
    const QString name = v.label.isEmpty() ? root : QStringLiteral("%1 (%2)").arg(v.label, root);
    add(TNamespace::FromPath(v.mountPoint), 2,
        Themed(v.IconName(), v.removable ? QStyle::SP_DriveFDIcon : QStyle::SP_DriveHDIcon), name);
    // Must come right after the volume's own row, because only order and level show which row is
    // the parent.
    if (v.mountPoint == holder) addChain(holder, 2);
  }
  // The places; a folder that is one of them is found there (the trash, a
  // bookmarked server folder).
  const size_t firstPlace = entries_.size();
  for (size_t i = 0; i < places_.size(); ++i) {
    const Place& p = places_[i];
    const QIcon fallback = Themed(QStringLiteral("folder"), QStyle::SP_DirIcon);
    const QIcon icon = ThemeIcon(p.iconName, {});
    add(p.folder, 1, icon.isNull() ? fallback : icon, p.name);
    // Kept as an index into places_, which PlaceAt checks against the present size before using
    // it.
    entries_.back().place = int(i);
  }
  int row = -1;
  if (current) {
    // The tree rows are searched first, so a folder that is also a place is selected in the tree.
    for (size_t i = 0; i < firstPlace && row < 0; ++i)
      if (entries_[i].ns == *current) row = int(i);
    for (size_t i = firstPlace; i < entries_.size() && row < 0; ++i)
      if (entries_[i].ns.IsValid() && entries_[i].ns == *current) row = int(i);
    // A folder outside every listed volume: shown on its own at the end.
    if (row < 0) {
      add(*current, 1, folderIcon);
      row = int(entries_.size()) - 1;
    }
  }
  endResetModel();
  return row;
}

// Sorting makes the comparison independent of the order in which volumes arrive, and also sets the
// order of their rows: / comes before /mnt/usb.
bool TAddressModel::SetVolumes(std::vector<VolumeInfo> volumes) {
  std::sort(volumes.begin(), volumes.end(),
            [](const VolumeInfo& a, const VolumeInfo& b) { return a.mountPoint < b.mountPoint; });
  // Volumes that differ in nothing but other fields count as the same, and the old list stays.
  const auto same = [](const VolumeInfo& a, const VolumeInfo& b) {
    return a.mountPoint == b.mountPoint && a.label == b.label && a.removable == b.removable;
  };
  if (std::equal(volumes.begin(), volumes.end(), volumes_.begin(), volumes_.end(), same))
    return false;
  volumes_ = std::move(volumes);
  return true;
}

// Null for a row out of range and for a row that stands for no place. The pointer leads into
// places_ and is good only until that vector changes.
const Place* TAddressModel::PlaceAt(int row) const {
  if (row < 0 || row >= int(entries_.size())) return nullptr;
  const int place = entries_[size_t(row)].place;
  return place >= 0 && place < int(places_.size()) ? &places_[size_t(place)] : nullptr;
}

// A row out of range, such as the -1 from Build, gives a default TNamespace.
TNamespace TAddressModel::NamespaceAt(int row) const {
  return row >= 0 && row < int(entries_.size()) ? entries_[size_t(row)].ns : TNamespace();
}

int TAddressModel::rowCount(const QModelIndex& parent) const {
  // Rows have no children: the tree exists only in LevelRole.
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant TAddressModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(entries_.size())) return {};
  const Entry& e = entries_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return e.name;
    case Qt::EditRole:
      // Unlike the display name, this follows the `fullPath` given to the last Build.
      return e.text;
    case Qt::ToolTipRole:
      return e.ns.IsFileSystem() || e.ns.IsLocation() ? e.ns.GetNameForParsing() : e.name;
    case Qt::DecorationRole:
      return e.icon;
    case LevelRole:
      return e.level;
    case NamespaceRole:
      return QVariant::fromValue(e.ns);
    default:
      return {};
  }
}

void TAddressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  const int indent = kIndent * index.data(TAddressModel::LevelRole).toInt();
  // Moves only the left edge, so the right edge stays in line across levels; level 2 starts 24
  // pixels in.
  o.rect.adjust(indent, 0, 0, 0);
  QStyledItemDelegate::paint(painter, o, index);
}

QSize TAddressDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // Must add the same indent as paint, or deeper rows would have too little width for their text.
  s.rwidth() += kIndent * index.data(TAddressModel::LevelRole).toInt();
  return s;
}
