/*
 * Gives the display order of a folder's rows as a list of indexes, leaving the rows where they
 * are. SortedOrder picks the way: the listing order sorts by seq, volumes and short lists go
 * through ItemComparator, and longer lists are packed into pairs of integers that mostly settle a
 * comparison without touching the items. For those, NameRanks first turns the names into numbers,
 * and the comparator remains as the last resort for equal pairs. The group sits above everything
 * else in both ways, which keeps folders first whatever the direction.
 */
#include "platform/shell/model/FolderSort.h"

#include <QString>
#include <algorithm>
#include <numeric>

#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/NameOrder.h"

namespace {

// Home, Computer, then folders, then everything else.
int Group(const FolderItem& i) {
  // Tested before IsFolder, so the two virtual items keep their own places whatever it says of
  // them.
  if (i.Has(FolderItem::VirtualHome)) return 0;
  if (i.Has(FolderItem::VirtualComputer)) return 1;
  return i.IsFolder() ? 2 : 3;
}

template <class T>
int Cmp(T a, T b) {
  // Comparing instead of subtracting avoids overflow, and wrap-around for unsigned sizes.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

quint32 ItemType(const FolderItem& item) {
  // The number is written into the item despite the const reference, so later calls return it
  // without a lookup.
  if (item.type == FolderItem::kNoType) {
    if (item.IsFolder()) {
      item.type = FileTypes::kFolder;
    } else if (item.Has(FolderItem::BrokenLink)) {
      item.type = FileTypes::kBrokenLink;
    } else {
      item.type = FileTypes::Instance().TypeOfFile(item.Name());
    }
  }
  return item.type;
}

ItemComparator::ItemComparator(const SortKey& key, const std::vector<VolumeInfo>* volumes,
                               const FolderRows* items)
    : key_(key), volumes_(volumes) {
  // In all other cases typeRank_ stays empty and CompareTypes falls back to comparing
  // descriptions.
  if (key_.column != TFolderColumn::Type || key_.fileSort != fsFileType || volumes_ || !items)
    return;
  // Rank the distinct types by name once, so that the sort compares numbers.
  quint32 maxType = 0;
  // This pass also fills in each item's type, which the next loop reads directly.
  for (const FolderItem& i : *items) maxType = std::max(maxType, ItemType(i));
  std::vector<quint32> present;
  std::vector<bool> seen(maxType + 1, false);
  for (const FolderItem& i : *items) {
    if (!seen[i.type]) seen[i.type] = true, present.push_back(i.type);
  }
  FileTypes& types = FileTypes::Instance();
  std::sort(present.begin(), present.end(), [&](quint32 a, quint32 b) {
    const int c = types.Info(a).comment.compare(types.Info(b).comment, Qt::CaseInsensitive);
    // Types with the same description are ordered by number, so each type has its own rank and its
    // files stay together.
    return c != 0 ? c < 0 : a < b;
  });
  typeRank_.assign(maxType + 1, 0);
  // If types 7, 2 and 5 sort in that order, typeRank_[7] is 0, typeRank_[2] is 1 and typeRank_[5]
  // is 2.
  for (quint32 r = 0; r < present.size(); ++r) typeRank_[present[r]] = r;
}

quint32 ItemComparator::TypeRank(const FolderItem& item) const {
  const quint32 t = ItemType(item);
  return t < typeRank_.size() ? typeRank_[t] : 0;
}

int ItemComparator::CompareTypes(const FolderItem& a, const FolderItem& b) const {
  const quint32 ta = ItemType(a), tb = ItemType(b);
  if (ta == tb) return 0;
  if (ta < typeRank_.size() && tb < typeRank_.size()) return Cmp(typeRank_[ta], typeRank_[tb]);
  FileTypes& types = FileTypes::Instance();
  const int c = types.Info(ta).comment.compare(types.Info(tb).comment, Qt::CaseInsensitive);
  return c != 0 ? c : Cmp(ta, tb);
}

int ItemComparator::CompareColumn(const FolderItem& a, const FolderItem& b) const {
  if (volumes_) {
    const auto vol = [&](const FolderItem& i) -> const VolumeInfo* {
      // In the Computer folder an item's mode is its index in the volume table; one out of range
      // has no volume and compares as equal.
      return i.mode < volumes_->size() ? &(*volumes_)[i.mode] : nullptr;
    };
    const VolumeInfo* va = vol(a);
    const VolumeInfo* vb = vol(b);
    if (!va || !vb) return 0;
    switch (key_.column) {
      case TVolumeColumn::Name:
        return va->DisplayName().compare(vb->DisplayName(), Qt::CaseInsensitive);
      case TVolumeColumn::Type:
        return va->TypeName().compare(vb->TypeName(), Qt::CaseInsensitive);
      case TVolumeColumn::TotalSize:
        return Cmp(va->bytesTotal, vb->bytesTotal);
      case TVolumeColumn::FreeSpace:
        return Cmp(va->bytesFree, vb->bytesFree);
    }
    return 0;
  }
  const bool folders = a.IsFolder();  // both are, or neither: same group
  switch (key_.column) {
    case TFolderColumn::Size:
      // Folders tie here and so fall to the name order.
      return folders ? 0 : Cmp(a.size, b.size);
    case TFolderColumn::Type:
      if (folders) return 0;
      if (key_.fileSort == fsFileExtension) {
        return CompareExtensions(FileExtension(a.Name()), FileExtension(b.Name()));
      }
      return CompareTypes(a, b);
    case TFolderColumn::Modified:
      return Cmp(a.mtime, b.mtime);
  }
  return 0;
}

int ItemComparator::Compare(const FolderItem& a, const FolderItem& b) const {
  if (key_.column < 0 || key_.column >= TFolderColumn::Count)
    return 0;  // the listing order, as it is
  const int ga = Group(a), gb = Group(b);
  // Returned before the direction is applied, so a descending sort doesn't move folders below
  // files.
  if (ga != gb) return ga < gb ? -1 : 1;
  int c = CompareColumn(a, b);
  // The volumes' Name column has already compared display names; a tie there is left to the
  // listing order.
  if (c == 0 && (key_.column != TFolderColumn::Name || !volumes_))
    c = CompareNames(a.Name(), b.Name());
  // Column and name turn around together, but the listing-order tie-break in operator() doesn't.
  return key_.direction == sdDescending ? -c : c;
}

namespace {

// An item's place in the sort as two integers: the group and the column's
// value in the first, the start of the name's sort key in the second. Most
// pairs differ there, so the sort rarely looks at the items themselves.
struct Keyed {
  quint64 k1, k2;
  quint32 index;
};

// With the first byte most significant, comparing the integers gives the same result as comparing
// the eight bytes in turn.
quint64 BigEndian(const unsigned char* p) {
  quint64 v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// The low 56 bits hold a value; the top byte is kept for the group.
constexpr quint64 kValueMask = (quint64(1) << 56) - 1;

// The bias lifts negative values into the unsigned range, and the limits keep the result out of
// the group's byte. With a bias of 100, -5 becomes 95 and -200 becomes 0.
quint64 ClampValue(qint64 v, qint64 bias) {
  const qint64 b = v + bias;
  return b < 0 ? 0 : std::min<quint64>(quint64(b), kValueMask);
}

}  // namespace

namespace {

// The rank of each item's name in the names' order (equal names, "a" and "A",
// share a rank), as a sort by name alone.
std::vector<quint32> NameRanks(const FolderRows& items, bool foldersFirst,
                               std::vector<quint32>* sorted) {
  std::vector<Keyed> keyed(items.size());
  unsigned char nameKey[16];
  for (size_t i = 0; i < items.size(); ++i) {
    NameSortKey(items[i].Name(), nameKey, 15);
    const quint64 group = foldersFirst ? quint64(Group(items[i])) << 56 : 0;
    // The 15 key bytes are split 7 and 8: the shift drops the eighth byte from k1 to make room for
    // the group, and k2 starts again at that byte.
    keyed[i] = {group | (BigEndian(nameKey) >> 8), BigEndian(nameKey + 7), quint32(i)};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.k1 != b.k1) return a.k1 < b.k1;
    if (a.k2 != b.k2) return a.k2 < b.k2;
    // Names are compared in full only when all 15 key bytes agree; seq then makes the order
    // definite for equal names.
    const int c = CompareNames(items[a.index].Name(), items[b.index].Name());
    return c != 0 ? c < 0 : items[a.index].seq < items[b.index].seq;
  });
  std::vector<quint32> rank(items.size());
  quint32 r = 0;
  for (size_t k = 0; k < keyed.size(); ++k) {
    // The rank rises only where a name differs from the one before: "a", "A", "b" get 0, 0, 1.
    // Sharing a rank lets later sorts see equal names as equal and fall to the listing order.
    if (k > 0) {
      const Keyed& a = keyed[k - 1];
      const Keyed& b = keyed[k];
      if (a.k1 != b.k1 || a.k2 != b.k2 ||
          CompareNames(items[a.index].Name(), items[b.index].Name()) != 0) {
        ++r;
      }
    }
    rank[keyed[k].index] = r;
  }
  if (sorted) {
    sorted->resize(keyed.size());
    for (size_t k = 0; k < keyed.size(); ++k) (*sorted)[k] = keyed[k].index;
  }
  return rank;
}

}  // namespace

namespace {

std::atomic<bool> g_brokenOrder{false};

std::vector<quint32> SortedOrderOf(const FolderRows& items, const SortKey& key,
                                   const std::vector<VolumeInfo>* volumes,
                                   const std::atomic<bool>* cancel) {
  std::vector<quint32> order(items.size());
  std::iota(order.begin(), order.end(), 0u);
  // Without a flag the sort can't be cancelled. Relaxed order is enough, as no other data is read
  // on the strength of the flag.
  const auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
  if (key.column < 0 || key.column >= TFolderColumn::Count) {
    std::sort(order.begin(), order.end(),
              [&](quint32 x, quint32 y) { return items[x].seq < items[y].seq; });
    return order;
  }
  const ItemComparator cmp(key, volumes, &items);
  // Volumes must leave here at any count: the switch below reads the column as a file column, and
  // the same numbers mean other things for volumes.
  if (volumes || items.size() < 64) {
    std::sort(order.begin(), order.end(),
              [&](quint32 x, quint32 y) { return cmp(items[x], items[y]); });
    return order;
  }
  const bool down = key.direction == sdDescending;
  // Ascending names need no second sort, since NameRanks can put the group on top itself.
  // Descending goes on below, because the names must turn around while the groups don't.
  if (key.column == TFolderColumn::Name && !down) {
    NameRanks(items, true, &order);
    // The flag isn't looked at during a sort, so a cancel takes effect only between steps and
    // throws away the work done.
    return cancelled() ? std::vector<quint32>() : order;
  }
  // Every other order compares integers only: the group, the column's value,
  // the name's rank, the listing order.
  const std::vector<quint32> rank = NameRanks(items, false, nullptr);
  if (cancelled()) return {};
  std::vector<Keyed> keyed(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const FolderItem& it = items[i];
    const bool folder = it.IsFolder();
    // Zero stays for folders under Size and Type, and for the Name column, so that the name's rank
    // decides.
    quint64 value = 0;
    switch (key.column) {
      case TFolderColumn::Size:
        value = folder ? 0 : ClampValue(it.size, 0);
        break;
      case TFolderColumn::Type:
        if (folder) break;
        if (key.fileSort == fsFileExtension) {
          // The start of the extension's sort key, in the names' order.
          unsigned char ext[8] = {};
          // The first byte stays zero, so the seven key bytes fit under the group.
          NameSortKey(FileExtension(it.Name()), ext + 1, 7);
          value = BigEndian(ext);
        } else {
          value = cmp.TypeRank(it);
        }
        break;
      case TFolderColumn::Modified:
        // The bias keeps times before the epoch in order below later ones.
        value = ClampValue(it.mtime, qint64(1) << 54);
        break;
    }
    quint64 name = rank[i];
    // Complementing reverses the order within a group: values 10 and 20 become the mask less 10
    // and less 20, so 20 comes first. The group is added afterwards and isn't reversed.
    if (down) value = kValueMask - value, name = ~name;
    keyed[i] = {(quint64(Group(it)) << 56) | value, name, quint32(i)};
  }
  if (cancelled()) return {};
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.k1 != b.k1) return a.k1 < b.k1;
    if (a.k2 != b.k2) return a.k2 < b.k2;
    // Same value and name: an extension longer than the key, or the same
    // name in another case; the comparator decides, then the listing order.
    return cmp(items[a.index], items[b.index]);
  });
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].index;
  return cancelled() ? std::vector<quint32>() : order;
}

}  // namespace

std::vector<quint32> SortedOrder(const FolderRows& items, const SortKey& key,
                                 const std::vector<VolumeInfo>* volumes,
                                 const std::atomic<bool>* cancel) {
  std::vector<quint32> order = SortedOrderOf(items, key, volumes, cancel);
  // A cancelled sort's empty order has nothing to swap, so it still reads as cancelled.
  if (order.size() >= 2 && g_brokenOrder.load(std::memory_order_relaxed))
    std::swap(order[0], order[1]);
  return order;
}

void BreakSortOrderForTesting(bool broken) {
  g_brokenOrder.store(broken);
}
