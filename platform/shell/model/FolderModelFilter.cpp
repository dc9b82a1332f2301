// FolderModel: the quick filter. Items the filter keeps out live in
// filtered_, beside the rows, as hidden items live in apart_: a filter
// loosened brings them back without a listing, and every listing, reload
// and change passes what it brings through the filter before it becomes a
// row. A new filter over a big folder is worked out on a worker from a copy
// of the rows (which stay, which come back and where the order puts them);
// the GUI thread swaps the rows in one re-layout.
#include <QSet>
#include <algorithm>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/FolderModel.h"

namespace {

// Up to this many items (rows and kept out) a new filter is applied at
// once: matching them takes well under a millisecond, and a worker's round
// trip would only hold back the rows the user waits for as he types.
constexpr size_t kSyncFilterLimit = 4000;

quint64 g_filterJobs = 0;

bool FilterPasses(const NameFilter* filter, const FolderItem& item) {
  // The Desktop's Home and Computer, and volumes, are places, not names.
  return !filter || item.IsVirtual() || filter->Matches(item.Name());
}

}  // namespace

struct FolderModel::FilterResult {
  quint64 job = 0;
  quint64 revision = 0, filteredRevision = 0;  // of the copies it worked on
  FolderRows rows;                             // the new rows, in order
  std::vector<int> oldToNew;                   // each old row's new row, or -1
  FolderRows out;                              // the new filtered_
  bool changed = false;                        // a row goes or comes back
  std::vector<NameStorePtr> keep;              // the copies' names
};

bool FolderModel::Passes(const FolderItem& item) const {
  return FilterPasses(filter_.get(), item);
}

bool FolderModel::IsFilteredOut(QByteArrayView rawName) const {
  return std::any_of(filtered_.begin(), filtered_.end(),
                     [&](const FolderItem& i) { return i.Name() == rawName; });
}

void FolderModel::SetNameFilter(NameFilterPtr filter) {
  if (filter && (filter->IsEmpty() || !filter->IsValid())) filter.reset();
  if (!filter && !filter_ && filtered_.empty()) return;
  if (filter && filter_ && filter->GetOptions() == filter_->GetOptions()) return;
  filter_ = std::move(filter);
  StartFilter();
}

void FolderModel::StartFilter() {
  filterJob_ = ++g_filterJobs;
  // A first listing under way is filtered as it comes; what it showed under
  // the old filter is looked at again when it is in (OnListDone).
  if (IsFirstListing()) return;
  auto work = [filter = filter_, key = orderKey_, ordered = InOrderFor(orderKey_),
               volumes = volumes_](FilterResult& r, const FolderRows& shown,
                                   const FolderRows& out) {
    r.oldToNew.assign(shown.size(), -1);
    FolderRows kept, back;
    kept.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      if (FilterPasses(filter.get(), shown[i])) {
        r.oldToNew[i] = int(kept.size());
        kept.push_back(shown[i]);
      } else {
        r.out.push_back(shown[i]);
      }
    }
    for (const FolderItem& item : out)
      (FilterPasses(filter.get(), item) ? back : r.out).push_back(item);
    r.changed = kept.size() != shown.size() || !back.empty();
    if (back.empty()) {
      r.rows = std::move(kept);
      return;
    }
    // The items that come back go where the order puts them among the rows
    // that stay; the rows' own order is kept as it is.
    const ItemComparator cmp(key, volumes.get());
    if (ordered && key.column >= 0) std::sort(back.begin(), back.end(), cmp);
    std::vector<int> placeOfKept(kept.size());
    r.rows.reserve(kept.size() + back.size());
    size_t k = 0, b = 0;
    while (k < kept.size() || b < back.size()) {
      const bool takeBack =
          b < back.size() &&
          (k == kept.size() || (ordered && key.column >= 0 && cmp(back[b], kept[k])));
      if (takeBack) {
        r.rows.push_back(back[b++]);
      } else {
        placeOfKept[k] = int(r.rows.size());
        r.rows.push_back(kept[k++]);
      }
    }
    for (int& n : r.oldToNew)
      if (n >= 0) n = placeOfKept[size_t(n)];
  };
  auto result = std::make_shared<FilterResult>();
  result->job = filterJob_;
  result->revision = revision_;
  result->filteredRevision = filteredRevision_;
  if (items_.size() + filtered_.size() <= kSyncFilterLimit) {
    work(*result, items_, filtered_);
    ApplyFilterResult(*result);
    return;
  }
  result->keep = stores_;
  if (renamed_) result->keep.push_back(renamed_);
  StartWorker([work = std::move(work), result, shown = FolderRows(items_),
               out = FolderRows(filtered_), channel = channel_]() mutable {
    YieldToGuiThread();
    work(*result, shown, out);
    // Few rows change, yet each view lays them all out again: paced like
    // the model's other big results.
    channel->PostTo(&FolderModel::OnFilterDone, std::shared_ptr<FilterResult>(result));
  });
}

void FolderModel::OnFilterDone(const std::shared_ptr<FilterResult>& result) {
  if (result->job != filterJob_) return;  // a newer filter is on its way
  if (result->revision != revision_ || result->filteredRevision != filteredRevision_) {
    StartFilter();  // the rows changed meanwhile: look at them as they are
    return;
  }
  ApplyFilterResult(*result);
}

void FolderModel::ApplyFilterResult(FilterResult& result) {
  filterJob_ = 0;
  if (result.changed) {
    filtered_ = std::move(result.out);
    ++filteredRevision_;
    ApplyReplacement(std::move(result.rows), result.oldToNew);
  }
  emit filterApplied();
}

void FolderModel::PostListDone(JobChannel& channel, const NameFilterPtr& filter,
                               std::shared_ptr<ListResult> result) {
  if (!filter || result->items.size() <= kSyncFilterLimit) {
    channel.PostTo(&FolderModel::OnListDone, std::move(result));
    return;
  }
  auto passes = std::make_shared<std::vector<bool>>(result->items.size());
  for (size_t i = 0; i < result->items.size(); ++i)
    (*passes)[i] = FilterPasses(filter.get(), result->items[i]);
  channel.PostTo(&FolderModel::OnListDoneFiltered, std::move(result), filter,
                 std::shared_ptr<const std::vector<bool>>(std::move(passes)));
}

void FolderModel::OnListDoneFiltered(const std::shared_ptr<ListResult>& result,
                                     const NameFilterPtr& filter,
                                     const std::shared_ptr<const std::vector<bool>>& passes) {
  matched_ = {result->items.data(), result->items.size(), filter, passes};
  OnListDone(result);
  matched_ = {};
}

std::vector<int> FolderModel::KeepOut(FolderRows& rows) {
  if (!filter_) return {};
  // Matched on the listing's worker already, for this filter?
  const std::vector<bool>* passes = matched_.passes && matched_.rows == rows.data() &&
                                            matched_.count == rows.size() &&
                                            matched_.filter == filter_
                                        ? matched_.passes.get()
                                        : nullptr;
  std::vector<int> newOfOld(rows.size(), -1);
  size_t kept = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (passes ? (*passes)[i] : Passes(rows[i])) {
      newOfOld[i] = int(kept);
      if (kept != i) rows[kept] = rows[i];
      ++kept;
    } else {
      filtered_.push_back(rows[i]);
    }
  }
  if (kept == rows.size()) return {};
  rows.resize(kept);
  ++filteredRevision_;
  return newOfOld;
}

void FolderModel::KeepOutChanges(std::vector<ChangeResult::Change>& changes) {
  if (!filter_) return;
  for (ChangeResult::Change& c : changes) {
    if (!c.exists || Passes(c.item)) continue;
    // Kept out: a row it had goes, as if the item were gone.
    c.item.seq = nextSeq_++;
    filtered_.push_back(c.item);
    c.exists = false;
    ++filteredRevision_;
  }
}

void FolderModel::ForgetFiltered(const QList<QByteArray>& names) {
  if (filtered_.empty() || names.isEmpty()) return;
  const QSet<QByteArray> changed(names.begin(), names.end());
  const size_t before = filtered_.size();
  std::erase_if(filtered_, [&](const FolderItem& i) {
    return changed.contains(QByteArray::fromRawData(i.name, i.nameLen));
  });
  if (filtered_.size() != before) ++filteredRevision_;
}

void FolderModel::FilteredHiddenApart() {
  const size_t before = filtered_.size();
  std::erase_if(filtered_, [this](const FolderItem& i) {
    if (!i.Has(FolderItem::Hidden)) return false;
    apart_.push_back(i);
    return true;
  });
  if (filtered_.size() != before) ++filteredRevision_;
}

void FolderModel::RemapAfterKeepOut(std::vector<int>& oldToNew, const std::vector<int>& newOfOld) {
  if (newOfOld.empty()) return;
  for (int& n : oldToNew)
    if (n >= 0) n = newOfOld[size_t(n)];
}
