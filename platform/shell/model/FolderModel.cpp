// FolderModel: folder, listing, the state and its jobs. Re-layouts are in
// FolderModelLayout.cpp; item texts, roles and renaming in
// FolderModelData.cpp; the consistency check in FolderModelCheck.cpp.
#include "platform/shell/model/FolderModel.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/IconProvider.h"
#include "platform/shell/locations/LocationLister.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

// Up to this many rows are sorted on the GUI thread at once (well under a
// millisecond); more go to a worker.
constexpr size_t kSyncSortLimit = 2000;

quint64 g_listingsStarted = 0;  // GUI thread only

// From this many rows on, a view takes half a millisecond to lay them out.
constexpr size_t kPacedRows = 20000;

}  // namespace

FolderModel::FolderModel(QObject* parent)
    : QAbstractTableModel(parent),
      channel_(std::make_shared<JobChannel>(this)),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {
  // Results for a big folder make every view on it lay all rows out again:
  // one such result per pass of the event loop. Asked on this thread only.
  channel_->PaceWhen([this] { return items_.size() >= kPacedRows; });
  EnsureIconTheme();
  FileTypes::WarmUp();
}

FolderModel::~FolderModel() {
  channel_->Close();
  cancel_->store(true);
}

void FolderModel::CancelJobs() {
  cancel_->store(true);
  listStarted_.reset();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  state_ = State::Idle;
  pending_ = {};
  renamedWhileLoading_.clear();
}

void FolderModel::SetFolder(const TNamespace& folder) {
  CancelJobs();
  ++generation_;
  beginResetModel();
  DropRows();
  volumes_.reset();
  folder_ = folder;
  switch (folder.GetKind()) {
    case TNamespace::Kind::Desktop:
      kind_ = FolderKind::Desktop;
      dir_ = DesktopDirectoryRaw();
      break;
    case TNamespace::Kind::Computer:
      kind_ = FolderKind::Computer;
      dir_.clear();
      break;
    case TNamespace::Kind::FileSystem:
      kind_ = FolderKind::Directory;
      dir_ = folder.RawPath();
      break;
    case TNamespace::Kind::Location:
      kind_ = FolderKind::Location;
      dir_ = folder.Uri();
      break;
  }
  entries_.reset();
  reloadEntries_.reset();
  nextSeq_ = 0;
  listingError_ = 0;
  ForgetOrder();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  if (folder_.IsValid()) StartLoad(State::Listing);
}

const TNamespace& FolderModel::Folder() const {
  return folder_;
}

quint64 FolderModel::ListingsStarted() {
  return g_listingsStarted;
}

// A listing reads each entry once, at some moment while it runs; a change to
// an entry after that moment is not in its result. But a change watch armed
// before the listing began reports every change made since, and the model
// applies those names once the listing is in (ApplyChanges waits for it). So
// the listing plus the watch's changes give the folder as it is now, which
// is all a second listing would give: the refresh joins the one in flight.
// A watch armed later (or not at all, or dead) may have missed a change the
// listing also missed, so then the folder is listed again.
bool FolderModel::ListingInFlightSuffices() const {
  if (!IsLoading() || !listStarted_ || dir_.isEmpty()) return false;
  const qint64 watchedSince = ChangeNotifier()->WatchedSince(dir_);
  if (watchedSince < 0) return false;
  const qint64 started = listStarted_->load();
  return started < 0 || watchedSince <= started;  // < 0: not begun yet, so after the arming
}

// The folder's watch was armed after its listing began (a listing waits for
// a watch asked for before it, but only a moment, and a watch may be asked
// for later): a change in between may be in neither, so the folder is
// listed again. Armed before the listing began, the watch reports
// everything the listing may miss.
void FolderModel::WatchArmed() {
  if (!folder_.IsValid() || !listStarted_ || dir_.isEmpty()) return;
  const qint64 started = listStarted_->load();
  const qint64 since = ChangeNotifier()->WatchedSince(dir_);
  if (started < 0 || since < 0 || since <= started) return;
  pending_.reload = true;
  ScheduleNext();
}

std::function<void(std::chrono::milliseconds)> FolderModel::WatchArming() const {
  if (dir_.isEmpty()) return {};
  return ChangeNotifier()->WaitForArming(kind_ == FolderKind::Desktop ? DesktopDirectoryRaw()
                                                                      : dir_);
}

void FolderModel::Reload() {
  if (!folder_.IsValid()) return;
  if (ListingInFlightSuffices()) return;
  // Otherwise the folder is listed again after what runs now; a first
  // listing under way keeps its rows on screen meanwhile (starting it again
  // would blank the pane, as at start-up, when the watch is armed only after
  // the first listing began).
  pending_.reload = true;
  ScheduleNext();
}

void FolderModel::Clear() {
  CancelJobs();
  ++generation_;
  beginResetModel();
  DropRows();
  ForgetOrder();
  endResetModel();
}

void FolderModel::DropRows() {
  items_.clear();
  apart_.clear();
  filtered_.clear();
  ++filteredRevision_;
  items_.shrink_to_fit();
  stores_.clear();
  renamed_.reset();
  thumbnails_.clear();
  ++revision_;
}

bool FolderModel::IsLoading() const {
  return IsFirstListing() || state_ == State::Reloading;
}

const char* FolderModel::StateName(State state) {
  static constexpr const char* kNames[] = {"Idle",     "Listing", "Relisting", "Reloading",
                                           "Changing", "Sorting", "Locating"};
  static_assert(std::size(kNames) == size_t(State::Locating) + 1);
  return kNames[size_t(state)];
}

void FolderModel::SetFileObjects(bool folders, bool nonFolders, bool hidden) {
  options_ = ListOptions{folders, nonFolders, hidden, options_.showHidden};
}

void FolderModel::SetShowHidden(bool show) {
  if (options_.showHidden == show) return;
  options_.showHidden = show;
  if (!folder_.IsValid() || kind_ == FolderKind::Computer) return;
  if (IsFirstListing()) {
    // The batches under way follow the old choice: list afresh.
    SetFolder(folder_);
    return;
  }
  // Jobs under way were started for the old choice: their results say so
  // (or carry an old revision), and they run again.
  if (show)
    ShowApart();
  else
    PutHiddenApart();
}

void FolderModel::ShowApart() {
  if (apart_.empty()) return;
  FolderRows rows = std::exchange(apart_, {});
  for (FolderItem& item : rows) item.seq = nextSeq_++;
  KeepOut(rows);
  AppendRows(std::move(rows));
  pending_.resort = true;  // sorted in with the others, at once or on a worker
  ScheduleNext();
}

void FolderModel::PutHiddenApart() {
  FolderRows kept;
  kept.reserve(items_.size());
  std::vector<int> oldToNew(items_.size(), -1);
  const size_t before = apart_.size();
  for (size_t r = 0; r < items_.size(); ++r) {
    if (items_[r].Has(FolderItem::Hidden)) {
      apart_.push_back(items_[r]);
    } else {
      oldToNew[r] = int(kept.size());
      kept.push_back(items_[r]);
    }
  }
  FilteredHiddenApart();
  if (apart_.size() == before) return;
  ApplyReplacement(std::move(kept), oldToNew);
}

void FolderModel::UpdateApart(const QList<QByteArray>& names, FolderRows&& apart) {
  if (!apart_.empty() && !names.isEmpty()) {
    const QSet<QByteArray> changed(names.begin(), names.end());
    std::erase_if(apart_, [&](const FolderItem& i) {
      return changed.contains(QByteArray::fromRawData(i.name, i.nameLen));
    });
  }
  apart_.insert(apart_.end(), apart.begin(), apart.end());
}

QStringList FolderModel::ColumnCaptions() const {
  if (kind_ == FolderKind::Computer) {
    return {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Total Size"),
            QStringLiteral("Free Space")};
  }
  if (IsTrashFolder()) {
    return {QStringLiteral("Name"),
            QStringLiteral("Size"),
            QStringLiteral("Type"),
            QStringLiteral("Date Modified"),
            QStringLiteral("Original Location"),
            QStringLiteral("Date Deleted")};
  }
  return {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
          QStringLiteral("Date Modified")};
}

// --- sorting ---------------------------------------------------------------

void FolderModel::SortTree(int column, TSortDirection direction) {
  key_.column = column >= 0 && column < columnCount() ? column : -1;
  key_.direction = direction;
  ScheduleNext();
}

int FolderModel::SortColumn() const {
  return key_.column;
}
TSortDirection FolderModel::SortDirection() const {
  return key_.direction;
}
TFileSort FolderModel::FileSort() const {
  return key_.fileSort;
}

void FolderModel::SetFileSort(TFileSort sort) {
  key_.fileSort = sort;
  ScheduleNext();
}

bool FolderModel::InOrderFor(const SortKey& key) const {
  if (pending_.resort) return false;
  if (orderKey_.column != key.column) return false;
  if (key.column < 0) return true;
  if (orderKey_.direction != key.direction) return false;
  return key.column != 2 || kind_ == FolderKind::Computer || orderKey_.fileSort == key.fileSort;
}

bool FolderModel::IsSorting() const {
  return !InOrderFor(key_);
}

void FolderModel::SortDone(const SortKey& key) {
  orderKey_ = key;
  pending_.resort = false;
  if (InOrderFor(key_)) emit sorted();
}

void FolderModel::ForgetOrder() {
  orderKey_ = key_;
  pending_.resort = false;
}

// --- job scheduling ----------------------------------------------------------

void FolderModel::ApplyChanges(const QList<QByteArray>& names) {
  if (!folder_.IsValid() || names.isEmpty()) return;
  // A new ".hidden" may hide or show any row, and volumes come and go with
  // the mount table: list again.
  if (kind_ == FolderKind::Computer || names.contains(QByteArrayLiteral(".hidden"))) {
    pending_.reload = true;
    ScheduleNext();
    return;
  }
  pending_.changes += names;
  // Past the size of the folder, listing it again is cheaper than a stat
  // per name.
  if (size_t(pending_.changes.size()) > std::max<size_t>(items_.size(), 1000)) {
    pending_.changes.clear();
    pending_.reload = true;
  }
  ScheduleNext();
}

void FolderModel::ScheduleNext() {
  if (state_ != State::Idle || !folder_.IsValid()) return;
  if (pending_.locate) {
    StartLocate();
  } else if (pending_.reload) {
    StartReload();
  } else if (!pending_.changes.isEmpty()) {
    StartChanges();
  } else if (!InOrderFor(key_)) {
    StartSort();
  }
}

bool FolderModel::Accept(quint64 generation, std::initializer_list<State> expected) {
  if (generation != generation_ ||
      std::find(expected.begin(), expected.end(), state_) == expected.end())
    return false;
  state_ = State::Idle;
  return true;
}

RowSnapshot FolderModel::Snapshot() const {
  RowSnapshot s;
  s.revision = revision_;
  s.items = items_;
  s.keep = stores_;
  if (renamed_) s.keep.push_back(renamed_);
  return s;
}

RowSnapshot FolderModel::NameSnapshot() const {
  RowSnapshot s;
  s.revision = revision_;
  s.names.resize(items_.size());
  constexpr quint8 kVirtual = FolderItem::VirtualHome | FolderItem::VirtualComputer;
  for (size_t r = 0; r < items_.size(); ++r) {
    const FolderItem& i = items_[r];
    s.names[r] = {i.name, i.nameLen, quint8(i.flags & kVirtual)};
  }
  s.keep = stores_;
  if (renamed_) s.keep.push_back(renamed_);
  return s;
}

void FolderModel::AddStore(const NameStorePtr& store) {
  if (store && std::find(stores_.begin(), stores_.end(), store) == stores_.end()) {
    stores_.push_back(store);
  }
}

void FolderModel::StartLoad(State listing) {
  state_ = listing;
  // The listing brings every item again, those kept out by the filter too.
  if (!filtered_.empty()) {
    filtered_.clear();
    ++filteredRevision_;
  }
  ListJob job;
  job.generation = generation_;
  job.kind = kind_;
  job.dir = dir_;
  job.options = options_;
  job.key = key_;
  job.cancel = cancel_;
  job.awaitWatch = WatchArming();
  job.started = listStarted_ = std::make_shared<std::atomic<qint64>>(-1);
  if (kind_ == FolderKind::Location)
    job.entries = entries_ = std::make_shared<LocationEntryTable>();
  ++g_listingsStarted;
  emit loadStarted();
  StartWorker([job = std::move(job), channel = channel_, filter = filter_] {
    RunListJob(
        job, [&](std::shared_ptr<ListBatch> b) { channel->PostTo(&FolderModel::OnListBatch, b); },
        [&](std::shared_ptr<ListResult> r) { PostListDone(*channel, filter, std::move(r)); });
  });
}

void FolderModel::StartReload() {
  pending_.reload = false;
  pending_.changes.clear();  // the reload sees them
  if (items_.empty()) {
    // Nothing shown to carry over: an ordinary listing shows rows sooner.
    StartLoad(State::Relisting);
    return;
  }
  state_ = State::Reloading;
  ListJob job;
  job.generation = generation_;
  job.kind = kind_;
  job.dir = kind_ == FolderKind::Desktop ? DesktopDirectoryRaw() : dir_;
  job.options = options_;
  job.key = key_;
  job.reload = true;
  job.snapshot = NameSnapshot();
  job.cancel = cancel_;
  job.awaitWatch = WatchArming();
  job.started = listStarted_ = std::make_shared<std::atomic<qint64>>(-1);
  if (kind_ == FolderKind::Location) {
    job.entries = reloadEntries_ = std::make_shared<LocationEntryTable>();
  }
  ++g_listingsStarted;
  emit loadStarted();
  StartWorker([job = std::move(job), channel = channel_, filter = filter_] {
    YieldToGuiThread();
    RunListJob(job, {}, [&](std::shared_ptr<ListResult> r) {
      PostListDone(*channel, filter, std::move(r));
    });
  });
}

void FolderModel::StartChanges() {
  state_ = State::Changing;
  ChangeJob job;
  job.generation = generation_;
  job.kind = kind_;
  job.dir = dir_;
  job.names = std::exchange(pending_.changes, {});
  job.options = options_;
  job.key = orderKey_;
  job.nextSeq = nextSeq_;
  // A few names need no copy of the rows: their rows are found when the
  // result is applied. Many are merged into the rows on the worker.
  job.withSnapshot = size_t(job.names.size()) > kMaxRowByRowChanges;
  if (job.withSnapshot) job.snapshot = Snapshot();
  job.entries = entries_;
  StartWorker([job = std::move(job), channel = channel_] {
    // A few rows change, yet every view on a big folder lays all its rows
    // out again for them: paced like other results there, so that six panes
    // told of one change at once take turns (a pause of one view's layout
    // each, not of six). A small folder's views show it at once.
    channel->PostTo(&FolderModel::OnChangesDone, RunChangeJob(job));
  });
}

void FolderModel::StartSort() {
  const SortKey key = key_;
  if (items_.size() <= 1) {
    SortDone(key);
    return;
  }
  if (items_.size() <= kSyncSortLimit) {
    const std::vector<quint32> order = SortedOrder(items_, key, volumes_.get());
    ApplyPermutation(order);
    SortDone(key);
    return;
  }
  state_ = State::Sorting;
  SortJob job;
  job.generation = generation_;
  job.key = key;
  job.volumes = volumes_;
  job.snapshot = Snapshot();
  job.cancel = cancel_;
  StartWorker([job = std::move(job), channel = channel_] {
    channel->PostTo(&FolderModel::OnSortDone, RunSortJob(job));
  });
}

// --- results -----------------------------------------------------------------

void FolderModel::AppendRows(FolderRows&& rows) {
  if (rows.empty()) return;
  const int first = int(items_.size());
  beginInsertRows({}, first, first + int(rows.size()) - 1);
  if (items_.empty()) {
    items_ = std::move(rows);
  } else {
    items_.insert(items_.end(), rows.begin(), rows.end());
  }
  ++revision_;
  endInsertRows();
}

void FolderModel::DropShownNames(FolderRows& rows) const {
  if (renamedWhileLoading_.isEmpty()) return;
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [this](const FolderItem& i) {
                              return renamedWhileLoading_.contains(i.Name().toByteArray());
                            }),
             rows.end());
}

void FolderModel::OnListBatch(const std::shared_ptr<ListBatch>& batch) {
  if (batch->generation != generation_ || !IsFirstListing()) return;
  AddStore(batch->names);
  DropShownNames(batch->items);
  KeepOut(batch->items);
  // Room for what the folder's size suggests (reserved, it costs nothing
  // until rows fill it), else for a quarter more than is listed so far: few
  // copies of the rows while a big folder comes in, each a pause.
  if (items_.capacity() < items_.size() + batch->items.size()) {
    items_.reserve(std::max({items_.size() + batch->items.size(),
                             batch->listedSoFar + batch->listedSoFar / 4, batch->expected}));
  }
  const bool first = items_.empty();
  AppendRows(std::move(batch->items));
  if (first && !items_.empty()) emit firstBatch();
}

void FolderModel::OnListDone(const std::shared_ptr<ListResult>& result) {
  if (result->reload) {
    OnReloadDone(result);
    return;
  }
  const bool relisting = state_ == State::Relisting;
  if (!Accept(result->generation, {State::Listing, State::Relisting})) return;
  AddStore(result->names);
  apart_ = std::move(result->apart);
  volumes_ = result->volumes;
  const quint32 listed =
      quint32(result->rowOfSeq.empty() ? result->items.size() + items_.size() + filtered_.size()
                                       : result->rowOfSeq.size());
  if (result->rowOfSeq.empty()) {
    // Nothing was sent before: these are the first rows.
    KeepOut(result->items);
    AppendRows(std::move(result->items));
    if (!items_.empty()) emit firstBatch();
  } else {
    if (pending_.resort) {
      // A row was renamed meanwhile: the listing's order does not know its
      // new name, which the listing may have delivered too. Keep the rows
      // shown, add the rest, and sort them all (ScheduleNext).
      DropShownNames(result->tail);
      KeepOut(result->tail);
      AppendRows(std::move(result->tail));
    } else {
      // The sorted rows replace these at once: grow by the tail only, not
      // by the vector's usual doubling.
      items_.reserve(items_.size() + result->tail.size());
      KeepOut(result->tail);
      AppendRows(std::move(result->tail));
      // The sorted rows hold every item listed: those kept out go again,
      // by the filter as it is now.
      filtered_.clear();
      ++filteredRevision_;
      const std::vector<int> newOfOld = KeepOut(result->items);
      std::vector<quint32> rowOfSeq = std::move(result->rowOfSeq);
      if (!newOfOld.empty())
        for (quint32& r : rowOfSeq)
          if (r < newOfOld.size()) r = quint32(newOfOld[r]);
      ApplySortedRows(std::move(result->items), rowOfSeq);
    }
  }
  renamedWhileLoading_.clear();
  nextSeq_ = std::max(nextSeq_, listed);
  orderKey_ = result->key;
  if (result->error != 0) {
    if (relisting && kind_ == FolderKind::Directory &&
        (result->error == ENOENT || result->error == ENOTDIR)) {
      FolderGone();
    } else {
      listingError_ = result->error;
      emit loadFailed(
          result->errorText.isEmpty()
              ? ListingErrorMessage(folder_.GetNameForParsing(), result->error)
              : LocationErrorMessage(folder_.GetNameInFolder(), result->errorText, result->error));
    }
  } else {
    emit loadFinished();
    if (InOrderFor(key_)) emit sorted();
  }
  // A filter set while the listing ran: what it showed before is looked at.
  if (filterJob_ != 0) StartFilter();
  ScheduleNext();
}

void FolderModel::OnReloadDone(const std::shared_ptr<ListResult>& result) {
  if (!Accept(result->generation, {State::Reloading})) return;
  if (result->error != 0) {
    if (kind_ == FolderKind::Directory && (result->error == ENOENT || result->error == ENOTDIR)) {
      FolderGone();
    } else {
      emit loadFailed(
          result->errorText.isEmpty()
              ? ListingErrorMessage(folder_.GetNameForParsing(), result->error)
              : LocationErrorMessage(folder_.GetNameInFolder(), result->errorText, result->error));
    }
    ScheduleNext();
    return;
  }
  if (result->revision != revision_ || result->showHidden != options_.showHidden) {
    // The rows changed meanwhile, or hidden items were shown or put apart
    // (perhaps none were there then): match them again.
    pending_.reload = true;
    ScheduleNext();
    return;
  }
  volumes_ = result->volumes;
  // The old rows' names stay alive until the rows are swapped: views may
  // still read them while the layout is about to change.
  const std::vector<NameStorePtr> oldStores = std::move(stores_);
  stores_ = {result->names};
  if (reloadEntries_) entries_ = std::exchange(reloadEntries_, {});
  renamed_.reset();
  thumbnails_.clear();
  apart_ = std::move(result->apart);
  const quint32 listed = quint32(result->items.size());
  filtered_.clear();
  RemapAfterKeepOut(result->oldToNew, KeepOut(result->items));
  ApplyReplacement(std::move(result->items), result->oldToNew);
  nextSeq_ = listed;
  SortDone(result->key);
  emit loadFinished();
  ScheduleNext();
}

void FolderModel::OnChangesDone(const std::shared_ptr<ChangeResult>& result) {
  if (!Accept(result->generation, {State::Changing})) return;
  if (result->error != 0) {
    if (kind_ == FolderKind::Directory && (result->error == ENOENT || result->error == ENOTDIR)) {
      FolderGone();
    } else if (kind_ == FolderKind::Directory) {
      emit loadFailed(ListingErrorMessage(folder_.GetNameForParsing(), result->error));
    }
    ScheduleNext();
    return;
  }
  if ((result->replaced && result->revision != revision_) ||
      result->showHidden != options_.showHidden) {
    // Rows merged into a copy that is out of date, or hidden items looked
    // at for the other choice: look again.
    pending_.changes = result->names + pending_.changes;
    ScheduleNext();
    return;
  }
  AddStore(result->store);
  UpdateApart(result->names, std::move(result->apart));
  ForgetFiltered(result->names);
  for (const QByteArray& n : result->names) thumbnails_.remove(n);
  if (result->replaced) {
    RemapAfterKeepOut(result->oldToNew, KeepOut(result->items));
    ApplyReplacement(std::move(result->items), result->oldToNew);
  } else {
    KeepOutChanges(result->changes);
    ApplyRowChanges(result->changes);
  }
  if (result->replaced) nextSeq_ = std::max(nextSeq_, result->nextSeq);
  emit changesApplied();
  ScheduleNext();
}

void FolderModel::OnSortDone(const std::shared_ptr<SortResult>& result) {
  if (!Accept(result->generation, {State::Sorting})) return;
  if (result->revision == revision_ && result->order.size() == items_.size()) {
    ApplyPermutation(result->order);
    SortDone(result->key);
  }
  ScheduleNext();  // sorts again when the rows or the wanted order changed meanwhile
}

void FolderModel::VerifyFolder() {
  if (!folder_.IsValid()) return;
  if (kind_ != FolderKind::Directory) {
    Reload();
    return;
  }
  FolderGone();
  ScheduleNext();
}

void FolderModel::FolderGone() {
  // The rows stay until it is clear where the folder is: when it was made
  // anew at once, listing it again keeps selection and focus. A look under
  // way answers for this one too.
  if (state_ != State::Locating) pending_.locate = true;
}

void FolderModel::StartLocate() {
  pending_.locate = false;
  state_ = State::Locating;
  LocateJob job;
  job.generation = generation_;
  job.folder = folder_;
  StartWorker([job = std::move(job), channel = channel_] {
    channel->PostTo(&FolderModel::OnLocated, RunLocateJob(job));
  });
}

void FolderModel::OnLocated(const std::shared_ptr<LocateResult>& result) {
  if (!Accept(result->generation, {State::Locating})) return;
  if (result->exists) {
    Reload();
    return;
  }
  // What waited for the folder is moot: it is gone.
  pending_ = {};
  beginResetModel();
  DropRows();
  ForgetOrder();
  endResetModel();
  emit folderVanished(result->nearest);
}
