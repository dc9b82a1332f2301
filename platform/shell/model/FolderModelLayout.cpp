// FolderModel: re-layouts. The rows change order or are replaced in one
// layout change with their persistent indexes moved; a few changed rows are
// removed, updated and inserted in place, keeping the order.
#include <QHash>
#include <algorithm>

#include "platform/shell/model/FolderModel.h"

void FolderModel::ApplyPermutation(const std::vector<quint32>& newToOld) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> oldToNew(items_.size(), -1);
  FolderRows next;
  next.reserve(newToOld.size());
  for (size_t k = 0; k < newToOld.size(); ++k) {
    next.push_back(items_[newToOld[k]]);
    oldToNew[newToOld[k]] = int(k);
  }
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) to.append(createIndex(oldToNew[size_t(i.row())], i.column()));
  items_.swap(next);
  ++revision_;
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FolderModel::ApplySortedRows(FolderRows&& rows, const std::vector<quint32>& rowOfSeq) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) {
    to.append(createIndex(int(rowOfSeq[items_[size_t(i.row())].seq]), i.column()));
  }
  items_ = std::move(rows);
  ++revision_;
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FolderModel::ApplyReplacement(FolderRows&& rows, const std::vector<int>& oldToNew) {
  // One re-layout for any number of rows gone, added and moved: persistent
  // indexes of rows that stay follow them, those of rows gone become invalid.
  emit layoutAboutToBeChanged();
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) {
    const size_t r = size_t(i.row());
    const int n = r < oldToNew.size() ? oldToNew[r] : -1;
    to.append(n >= 0 ? createIndex(n, i.column()) : QModelIndex());
  }
  items_ = std::move(rows);
  ++revision_;
  changePersistentIndexList(from, to);
  emit layoutChanged();
}

int FolderModel::SortedInsertRow(const FolderItem& item) const {
  if (orderKey_.column < 0) return int(items_.size());
  const ItemComparator cmp(orderKey_, volumes_.get());
  return int(std::upper_bound(items_.begin(), items_.end(), item, cmp) - items_.begin());
}

void FolderModel::MoveToSortedPosition(int row) {
  if (orderKey_.column < 0) return;
  const ItemComparator cmp(orderKey_, volumes_.get());
  const auto at = items_.begin() + row;
  const FolderItem moving = *at;
  if (row > 0 && cmp(moving, *(at - 1))) {
    // Up: it goes before the first row above that sorts after it.
    const int target = int(std::upper_bound(items_.begin(), at, moving, cmp) - items_.begin());
    beginMoveRows({}, row, row, {}, target);
    items_.erase(items_.begin() + row);
    items_.insert(items_.begin() + target, moving);
  } else if (at + 1 != items_.end() && cmp(*(at + 1), moving)) {
    // Down: beginMoveRows counts the destination before the row leaves.
    const int target = int(std::upper_bound(at + 1, items_.end(), moving, cmp) - items_.begin());
    beginMoveRows({}, row, row, {}, target);
    items_.insert(items_.begin() + target, moving);
    items_.erase(items_.begin() + row);
  } else {
    return;
  }
  ++revision_;
  endMoveRows();
}

namespace {
// Up to this many changed names are looked up one by one in name order;
// more take one pass over the rows.
constexpr size_t kNamesSearched = 64;
}  // namespace

std::vector<int> FolderModel::RowsOfNames(const std::vector<QByteArrayView>& names) const {
  std::vector<int> rows(names.size(), -1);
  if (names.empty()) return rows;
  // Rows in name order (a first listing delivers them in listing order): a
  // few names are found by binary search, as a folder and as a file, so
  // that a change costs the same in any folder (a pass over a million rows
  // took milliseconds in each pane showing them).
  if (orderKey_.column == TFolderColumn::Name && !IsFirstListing() && !pending_.resort &&
      kind_ != FolderKind::Computer && names.size() <= kNamesSearched) {
    const ItemComparator cmp(orderKey_, nullptr);
    for (size_t k = 0; k < names.size(); ++k) {
      for (const quint8 group : {quint8(FolderItem::IsDir), quint8(0)}) {
        FolderItem probe;
        probe.name = names[k].data();
        probe.nameLen = quint16(names[k].size());
        probe.flags = group;
        auto at = std::lower_bound(
            items_.begin(), items_.end(), probe,
            [&](const FolderItem& a, const FolderItem& b) { return cmp.Compare(a, b) < 0; });
        // Names that collate alike are next to each other.
        for (; at != items_.end() && cmp.Compare(probe, *at) == 0 && rows[k] < 0; ++at) {
          if (at->Name() == names[k] &&
              !(at->flags & (FolderItem::VirtualHome | FolderItem::VirtualComputer)))
            rows[k] = int(at - items_.begin());
        }
        if (rows[k] >= 0) break;
      }
    }
    return rows;
  }
  // One pass over the rows; a row's name length rules out most of them
  // before any hashing.
  QHash<QByteArrayView, size_t> wanted;
  wanted.reserve(qsizetype(names.size()));
  std::vector<bool> lengths;
  for (size_t k = 0; k < names.size(); ++k) {
    wanted.insert(names[k], k);
    const size_t len = size_t(names[k].size());
    if (lengths.size() <= len) lengths.resize(len + 1, false);
    lengths[len] = true;
  }
  size_t found = 0;
  for (size_t r = 0; r < items_.size() && found < names.size(); ++r) {
    const FolderItem& item = items_[r];
    if (item.nameLen >= lengths.size() || !lengths[item.nameLen]) continue;
    if (item.flags & (FolderItem::VirtualHome | FolderItem::VirtualComputer)) continue;
    const auto it = wanted.constFind(item.Name());
    if (it == wanted.cend() || rows[*it] >= 0) continue;
    rows[*it] = int(r);
    ++found;
  }
  return rows;
}

void FolderModel::ApplyRowChanges(std::vector<ChangeResult::Change>& changes) {
  const int lastColumn = columnCount() - 1;
  std::vector<QByteArrayView> names;
  names.reserve(changes.size());
  for (const ChangeResult::Change& c : changes) names.push_back(c.name);
  const std::vector<int> found = RowsOfNames(names);
  // Follow the changed rows by persistent index while others move around.
  std::vector<QPersistentModelIndex> rows(changes.size());
  for (size_t k = 0; k < changes.size(); ++k) {
    if (found[k] >= 0) rows[k] = index(found[k], 0);
  }
  for (size_t k = 0; k < changes.size(); ++k) {
    if (found[k] < 0 || changes[k].exists || !rows[k].isValid()) continue;
    const int r = rows[k].row();
    beginRemoveRows({}, r, r);
    items_.erase(items_.begin() + r);
    ++revision_;
    endRemoveRows();
  }
  for (size_t k = 0; k < changes.size(); ++k) {
    if (found[k] < 0 || !changes[k].exists || !rows[k].isValid()) continue;
    const int r = rows[k].row();
    changes[k].item.seq = items_[size_t(r)].seq;
    items_[size_t(r)] = changes[k].item;
    emit dataChanged(index(r, 0), index(r, lastColumn));
    MoveToSortedPosition(r);
  }
  for (size_t k = 0; k < changes.size(); ++k) {
    ChangeResult::Change& c = changes[k];
    if (found[k] >= 0 || !c.exists) continue;
    c.item.seq = nextSeq_++;
    const int r = SortedInsertRow(c.item);
    beginInsertRows({}, r, r);
    items_.insert(items_.begin() + r, c.item);
    ++revision_;
    endInsertRows();
  }
}
