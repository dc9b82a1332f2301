// FolderModel::IsConsistent: what must hold between any two steps of the
// model, checked from scratch (sorting and hashing copies of the rows, never
// trusting the model's own bookkeeping).
#include <algorithm>
#include <tuple>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/FolderModel.h"

namespace {

// The lookups are compared with the items' namespaces for this many rows,
// spread over the folder (each such lookup walks the rows).
constexpr size_t kNamespaceSamples = 64;

// The key under which the model finds an item: virtual items by their kind,
// the others by name (a file may be called "Home" on the Desktop).
using CheckKey = std::pair<quint8, QByteArrayView>;

CheckKey CheckKeyOf(const FolderItem& i) {
  return {quint8(i.flags & (FolderItem::VirtualHome | FolderItem::VirtualComputer)), i.Name()};
}

QString ItemText(const FolderItem& item) {
  return QStringLiteral("\"%1\"").arg(DecodeFileName(item.Name()));
}

}  // namespace

bool FolderModel::IsConsistent(QString* why) const {
  QStringList faults;
  CheckState(faults);
  CheckNames(faults);
  // The rest reads the names: not when they may be gone.
  if (faults.isEmpty()) {
    CheckOrder(faults);
    CheckLookups(faults);
    CheckKind(faults);
  }
  if (why) {
    *why = faults.isEmpty() ? QString()
                            : QStringLiteral("%1: %2").arg(QLatin1String(StateName(state_)),
                                                           faults.join(QStringLiteral("; ")));
  }
  return faults.isEmpty();
}

QString FolderModel::RowText(size_t row) const {
  return QStringLiteral("row %1 %2").arg(row).arg(ItemText(items_[row]));
}

void FolderModel::CheckState(QStringList& faults) const {
  if (!folder_.IsValid() && (state_ != State::Idle || !items_.empty() || !apart_.empty()))
    faults << QStringLiteral("no folder, yet rows or a job");
  // Idle takes the next job at once: nothing may wait then.
  if (state_ == State::Idle && folder_.IsValid()) {
    if (pending_.locate) faults << QStringLiteral("idle with a look for the folder waiting");
    if (pending_.reload) faults << QStringLiteral("idle with a reload waiting");
    if (!pending_.changes.isEmpty()) faults << QStringLiteral("idle with changes waiting");
    if (!InOrderFor(key_)) faults << QStringLiteral("idle with a sort due");
  }
  if (pending_.locate && state_ == State::Locating)
    faults << QStringLiteral("a look for the folder waits for itself");
  if (state_ == State::Locating && kind_ != FolderKind::Directory)
    faults << QStringLiteral("looking for a folder that is not a directory");
  if (IsLoading() && !listStarted_) faults << QStringLiteral("listing without a start time");
  if (!renamedWhileLoading_.isEmpty() && !IsFirstListing())
    faults << QStringLiteral("renames kept for a listing that is over");
  // Once the filter is worked out, what it keeps out it does not let
  // through, and hidden items not shown are apart, not filtered out.
  if (filterJob_ == 0) {
    for (size_t r = 0; r < filtered_.size(); ++r) {
      if (Passes(filtered_[r]) || (filtered_[r].Has(FolderItem::Hidden) && !options_.showHidden)) {
        faults << QStringLiteral("filtered item %1 %2 should not be filtered out")
                      .arg(r)
                      .arg(ItemText(filtered_[r]));
        break;
      }
    }
  }
  if (typesWaitFirst_ >= 0 && typesWaitLast_ < typesWaitFirst_)
    faults << QStringLiteral("rows waiting for types %1 to %2")
                  .arg(typesWaitFirst_)
                  .arg(typesWaitLast_);
}

void FolderModel::CheckNames(QStringList& faults) const {
  // Every name lives in a store the model keeps.
  std::vector<const NameStore*> kept;
  for (const NameStorePtr& s : stores_) kept.push_back(s.get());
  if (renamed_) kept.push_back(renamed_.get());
  const auto alive = [&](const FolderItem& i) {
    return i.name && std::any_of(kept.begin(), kept.end(),
                                 [&](const NameStore* s) { return s->Holds(i.name); });
  };
  for (const FolderRows* rows : {&items_, &apart_, &filtered_}) {
    for (size_t r = 0; r < rows->size(); ++r) {
      const FolderItem& i = (*rows)[r];
      if (!alive(i) || i.name[i.nameLen] != '\0') {
        faults << QStringLiteral("the name of %1 %2 is not in a store kept")
                      .arg(rows == &items_   ? QStringLiteral("row")
                           : rows == &apart_ ? QStringLiteral("hidden item")
                                             : QStringLiteral("item filtered out"))
                      .arg(r);
        return;
      }
    }
  }
}

void FolderModel::CheckOrder(QStringList& faults) const {
  // Listing numbers are unique (the sorted rows of a listing are found by
  // them) and, once a listing is in, below the next one given.
  std::vector<std::pair<quint32, size_t>> seqs;
  seqs.reserve(items_.size());
  for (size_t r = 0; r < items_.size(); ++r) seqs.emplace_back(items_[r].seq, r);
  std::sort(seqs.begin(), seqs.end());
  for (size_t k = 1; k < seqs.size(); ++k) {
    if (seqs[k].first == seqs[k - 1].first) {
      faults << QStringLiteral("%1 and %2 have the same listing number %3")
                    .arg(RowText(seqs[k - 1].second), RowText(seqs[k].second))
                    .arg(seqs[k].first);
      return;
    }
  }
  if (!IsFirstListing() && !seqs.empty() && seqs.back().first >= nextSeq_) {
    faults << QStringLiteral("%1 has listing number %2, not below the next, %3")
                  .arg(RowText(seqs.back().second))
                  .arg(seqs.back().first)
                  .arg(nextSeq_);
  }
  if (IsFirstListing()) {
    // Batches come in listing order and are sorted when the listing is in.
    for (size_t r = 1; r < items_.size(); ++r) {
      if (items_[r].seq < items_[r - 1].seq) {
        faults << QStringLiteral("%1 comes after %2 in a listing under way")
                      .arg(RowText(r - 1), RowText(r));
        return;
      }
    }
    return;
  }
  if (pending_.resort) return;  // a row moved where the order was not kept up
  const ItemComparator before(orderKey_, volumes_.get(), &items_);
  for (size_t r = 1; r < items_.size(); ++r) {
    if (before(items_[r], items_[r - 1])) {
      faults << QStringLiteral("%1 sorts after %2 (column %3, %4)")
                    .arg(RowText(r - 1), RowText(r))
                    .arg(orderKey_.column)
                    .arg(orderKey_.direction == sdAscending ? QStringLiteral("ascending")
                                                            : QStringLiteral("descending"));
      return;
    }
  }
}

void FolderModel::CheckLookups(QStringList& faults) const {
  // No two rows for one item, nor a hidden item both apart and a row.
  // No item both a row and filtered out either.
  std::vector<std::tuple<CheckKey, int, size_t>> keys;  // key, 0 row 1 apart 2 filtered, place
  keys.reserve(items_.size() + apart_.size() + filtered_.size());
  for (size_t r = 0; r < items_.size(); ++r) keys.emplace_back(CheckKeyOf(items_[r]), 0, r);
  for (size_t r = 0; r < apart_.size(); ++r) keys.emplace_back(CheckKeyOf(apart_[r]), 1, r);
  for (size_t r = 0; r < filtered_.size(); ++r) keys.emplace_back(CheckKeyOf(filtered_[r]), 2, r);
  std::sort(keys.begin(), keys.end());
  for (size_t k = 1; k < keys.size(); ++k) {
    const auto& [key, apart, place] = keys[k];
    const auto& [prevKey, prevApart, prevPlace] = keys[k - 1];
    if (key != prevKey) continue;
    const auto where = [&](int kind, size_t at) {
      if (kind == 1) return QStringLiteral("hidden item %1 %2").arg(at).arg(ItemText(apart_[at]));
      if (kind == 2)
        return QStringLiteral("filtered item %1 %2").arg(at).arg(ItemText(filtered_[at]));
      return RowText(at);
    };
    faults << QStringLiteral("%1 and %2 are one item")
                  .arg(where(prevApart, prevPlace), where(apart, place));
    return;
  }
  // Hidden items kept apart are hidden ones, and kept apart only while
  // hidden items are not shown.
  for (size_t r = 0; r < apart_.size(); ++r) {
    if (!apart_[r].Has(FolderItem::Hidden) || apart_[r].IsVirtual()) {
      faults << QStringLiteral("hidden item %1 %2 kept apart is not hidden")
                    .arg(r)
                    .arg(ItemText(apart_[r]));
      return;
    }
  }
  if (!apart_.empty() && options_.showHidden)
    faults << QStringLiteral("%1 hidden items kept apart while they are shown").arg(apart_.size());

  // Names find their rows again, by the one-pass lookup and by IndexOfName.
  std::vector<QByteArrayView> names;
  std::vector<size_t> rowOfName;
  for (size_t r = 0; r < items_.size(); ++r) {
    if (CheckKeyOf(items_[r]).first != 0) continue;
    names.push_back(items_[r].Name());
    rowOfName.push_back(r);
  }
  const std::vector<int> found = RowsOfNames(names);
  for (size_t k = 0; k < names.size(); ++k) {
    if (found[k] != int(rowOfName[k])) {
      faults
          << QStringLiteral("the name of %1 finds row %2").arg(RowText(rowOfName[k])).arg(found[k]);
      return;
    }
  }
  // A few names, as a change brings them, by the lookup for a few (binary
  // search in name order), spread over the folder.
  std::vector<QByteArrayView> few;
  std::vector<size_t> rowOfFew;
  const size_t every = std::max<size_t>(1, names.size() / 32);
  for (size_t k = 0; k < names.size() && few.size() < 32; k += every) {
    few.push_back(names[k]);
    rowOfFew.push_back(rowOfName[k]);
  }
  const std::vector<int> foundFew = RowsOfNames(few);
  for (size_t k = 0; k < few.size(); ++k) {
    if (foundFew[k] != int(rowOfFew[k])) {
      faults << QStringLiteral("the name of %1 alone finds row %2")
                    .arg(RowText(rowOfFew[k]))
                    .arg(foundFew[k]);
      return;
    }
  }
  // Items find their rows again through their namespaces, for rows spread
  // over the folder.
  const size_t step = std::max<size_t>(1, items_.size() / kNamespaceSamples);
  for (size_t r = 0; r < items_.size(); r += step) {
    const QModelIndex at = index(int(r), 0);
    const QModelIndex back = IndexOf(ItemNamespace(at));
    if (back != at) {
      faults << QStringLiteral("the item of %1 finds row %2").arg(RowText(r)).arg(back.row());
      return;
    }
  }
  // Persistent indexes (selection, focus) point at rows that are there.
  for (const QModelIndex& i : persistentIndexList()) {
    if (!i.isValid() || i.model() != this || i.row() < 0 || size_t(i.row()) >= items_.size() ||
        i.column() < 0 || i.column() >= columnCount()) {
      faults << QStringLiteral("a persistent index at row %1, column %2 of %3 rows")
                    .arg(i.row())
                    .arg(i.column())
                    .arg(items_.size());
      return;
    }
  }
}

void FolderModel::CheckKind(QStringList& faults) const {
  const auto virtualRows = [&](quint8 flag) {
    return std::count_if(items_.begin(), items_.end(),
                         [flag](const FolderItem& i) { return (i.flags & flag) != 0; });
  };
  switch (kind_) {
    case FolderKind::Directory:
    case FolderKind::Location:
      for (size_t r = 0; r < items_.size(); ++r) {
        if (items_[r].IsVirtual()) {
          faults << QStringLiteral("%1 is virtual in a directory").arg(RowText(r));
          return;
        }
      }
      break;
    case FolderKind::Desktop:
      // Home and Computer come first in any order, once each.
      if (items_.empty()) break;
      if (items_.size() < 2 || !items_[0].Has(FolderItem::VirtualHome) ||
          !items_[1].Has(FolderItem::VirtualComputer) ||
          virtualRows(FolderItem::VirtualHome | FolderItem::VirtualComputer) != 2 ||
          virtualRows(FolderItem::Volume) != 0) {
        faults << QStringLiteral("the Desktop does not start with Home and Computer alone");
      }
      break;
    case FolderKind::Computer: {
      // One row per volume of the volume table.
      if (!apart_.empty()) faults << QStringLiteral("hidden items apart in Computer");
      if (items_.empty()) break;
      const size_t volumes = volumes_ ? volumes_->size() : 0;
      std::vector<bool> seen(volumes, false);
      for (size_t r = 0; r < items_.size(); ++r) {
        const FolderItem& i = items_[r];
        if (!i.Has(FolderItem::Volume) || i.mode >= volumes || seen[i.mode]) {
          faults << QStringLiteral("%1 is not a volume of its own").arg(RowText(r));
          return;
        }
        seen[i.mode] = true;
      }
      if (items_.size() != volumes)
        faults << QStringLiteral("%1 rows for %2 volumes").arg(items_.size()).arg(volumes);
      break;
    }
  }
}
