#pragma once
// The order of a folder's items: folders first (the Desktop's Home and
// Computer before them) in either direction, then by the sort column, names
// in the user's language order (NameOrder.h) as the tie-breaker, and the
// listing order for items that are still equal ("a" and "A"). Column -1 is
// the listing order itself.
#include <QByteArrayView>
#include <atomic>
#include <vector>

#include "platform/shell/core/Volumes.h"
#include "platform/shell/model/FolderItem.h"

enum TFileSort { fsFileType, fsFileExtension };
enum TSortDirection { sdAscending, sdDescending };

// The columns of a file-system folder (and the Desktop), by their place.
namespace TFolderColumn {
enum : int { None = -1, Name = 0, Size = 1, Type = 2, Modified = 3, Count = 4 };
}
// The columns of the Computer folder.
namespace TVolumeColumn {
enum : int { Name = 0, Type = 1, TotalSize = 2, FreeSpace = 3, Count = 4 };
}

struct SortKey {
  int column = 0;
  TSortDirection direction = sdAscending;
  TFileSort fileSort = fsFileType;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

// The FileTypes number of an item (cached in the item).
quint32 ItemType(const FolderItem& item);

class ItemComparator {
 public:
  // `volumes`: the volume table of the Computer folder, else null. With
  // `items`, the type order of the Type column is computed once for them;
  // without, type names are compared as needed (for a few comparisons).
  ItemComparator(const SortKey& key, const std::vector<VolumeInfo>* volumes,
                 const FolderRows* items = nullptr);
  // <0, 0, >0 without the listing-order tie-break.
  int Compare(const FolderItem& a, const FolderItem& b) const;
  // A strict weak order including the listing order.
  bool operator()(const FolderItem& a, const FolderItem& b) const {
    const int c = Compare(a, b);
    return c != 0 ? c < 0 : a.seq < b.seq;
  }
  // The place of the item's type in the type order computed for `items`.
  quint32 TypeRank(const FolderItem& item) const;

 private:
  int CompareColumn(const FolderItem& a, const FolderItem& b) const;
  int CompareTypes(const FolderItem& a, const FolderItem& b) const;
  SortKey key_;
  const std::vector<VolumeInfo>* volumes_;
  std::vector<quint32> typeRank_;  // by FileTypes number, when precomputed
};

// The sorted order of `items` as indexes into it. Returns an empty vector
// when `cancel` was raised.
std::vector<quint32> SortedOrder(const FolderRows& items, const SortKey& key,
                                 const std::vector<VolumeInfo>* volumes,
                                 const std::atomic<bool>* cancel = nullptr);

// Tests only: every order SortedOrder gives has its first two places
// swapped, a sort that is wrong, so that tests show their checks notice.
void BreakSortOrderForTesting(bool broken);
