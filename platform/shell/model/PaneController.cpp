#include "platform/shell/model/PaneController.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/core/VolumeList.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/LocationLister.h"
#include "platform/shell/locations/LocationWatch.h"

namespace {

// How a folder is named in messages: its path, or its display name.
QString Shown(const TNamespace& ns) {
  return ShownInMessage(ns.IsFileSystem() ? ns.GetNameForParsing() : ns.GetNameInFolder());
}

QString Tr(const char* text) {
  return QCoreApplication::translate("PaneController", text);
}

int g_slowListingMs = 3000;  // GUI thread only

// A step back comes back with the selection the folder had; past this many
// selected items only the focused one is kept (a selection of a whole large
// folder would cost more to keep than it is worth).
constexpr int kHistorySelectionLimit = 2000;

// The folder itself when it exists (again), else its nearest existing
// ancestor. On a worker: a stat may hang on a dead mount.
// Rows merged into the fewest contiguous ranges: one selection change, and
// a selection model that stays small however many rows are selected.
QItemSelection RowRanges(const QAbstractItemModel* model, std::vector<int>& rows) {
  QItemSelection selection;
  if (rows.empty()) return selection;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const int lastColumn = std::max(0, model->columnCount() - 1);
  size_t start = 0;
  for (size_t i = 1; i <= rows.size(); ++i) {
    if (i < rows.size() && rows[i] == rows[i - 1] + 1) continue;
    selection.append(
        QItemSelectionRange(model->index(rows[start], 0), model->index(rows[i - 1], lastColumn)));
    start = i;
  }
  return selection;
}

}  // namespace

PaneController::PaneController(QObject* parent) : QObject(parent), channel_(MakeChannel(this)) {
  model_ = new FolderModel(this);
  selection_ = new QItemSelectionModel(model_, this);
  locationWatch_ = new LocationWatch(this);
  connect(locationWatch_, &LocationWatch::namesChanged, this,
          &PaneController::LocationNamesChanged);
  connect(locationWatch_, &LocationWatch::folderGone, this, [this] {
    if (active_) model_->VerifyFolder();
  });
  connect(locationWatch_, &LocationWatch::pollDue, this, [this] {
    if (active_ && !model_->IsLoading()) model_->Reload();
  });
  connect(&TVolumeList::Instance(), &TVolumeList::changed, this, &PaneController::MountsChanged);
  MountsChanged();
  slowListing_ = new QTimer(this);
  slowListing_->setSingleShot(true);
  connect(slowListing_, &QTimer::timeout, this, [this] {
    if (!active_ || !folder_.IsLocation() || !model_->IsLoading()) return;
    emit message(Tr("“%1” is slow to answer; still listing… (Esc stops it)").arg(Shown(folder_)),
                 false);
  });
  connect(model_, &FolderModel::loadStarted, this, [this] {
    if (folder_.IsLocation()) slowListing_->start(g_slowListingMs);
    emit busyChanged(true);
  });
  connect(model_, &FolderModel::loadFinished, this, &PaneController::LoadFinished);
  connect(model_, &FolderModel::loadFailed, this, [this](const QString& text) {
    if (HistoryTargetGone()) return;
    step_ = Step::None;
    emit busyChanged(false);
    if (model_->ListingError() == kLocationNotMounted && folder_.IsLocation()) {
      // The selection waits for the listing after the mount.
      emit mountNeeded(folder_);
      return;
    }
    pending_.active = false;
    emit message(text, true);
  });
  connect(model_, &FolderModel::folderVanished, this, &PaneController::FolderVanished);
}

PaneController::~PaneController() {
  channel_->Close();
  // The notifier forgets a control it watched when the control goes.
}

// ---- activation and browsing

void PaneController::SetActive(bool value) {
  if (value == active_) return;
  if (value) {
    // Activation shows the folder anew, so the handler hears of it first.
    if (!Ask(folder_)) return;
    active_ = true;
    ChangeNotifier()->RegisterKernelChangeNotify(this, AllKernelNotifiers);
    Load();
  } else {
    active_ = false;
    StopWatching();
    model_->Clear();
    emit messageCleared();
    emit busyChanged(false);
  }
}

bool PaneController::Ask(const TNamespace& target) {
  return !OnFolderChanging || OnFolderChanging(target);
}

bool PaneController::BrowseTo(const TNamespace& folder) {
  return ChangeFolder(folder, Pending(), true);
}

bool PaneController::BrowseUp() {
  if (!active_) return false;
  const std::optional<TNamespace> parent = folder_.Parent();
  if (!parent) return false;
  // Coming up, the folder we left is the natural place to continue from.
  return ChangeFolder(*parent, Pending{true, {folder_}, folder_, false, {}}, true);
}

bool PaneController::GoBack() {
  return StepHistory(Step::Back);
}

bool PaneController::GoForward() {
  return StepHistory(Step::Forward);
}

QList<TNamespace> PaneController::BackHistory() const {
  QList<TNamespace> folders;
  for (const HistoryEntry& e : back_) folders.append(e.folder);
  return folders;
}

QList<TNamespace> PaneController::ForwardHistory() const {
  QList<TNamespace> folders;
  for (const HistoryEntry& e : forward_) folders.append(e.folder);
  return folders;
}

PaneController::HistoryEntry PaneController::Leaving() const {
  HistoryEntry e;
  e.folder = folder_;
  e.then.active = true;
  if (SelectedCount() <= kHistorySelectionLimit) e.then.selected = SelectedItems();
  e.then.focused = FocusedItem();
  if (OnCaptureTop && active_) e.then.top = OnCaptureTop();
  return e;
}

bool PaneController::StepHistory(Step step) {
  QList<HistoryEntry>& from = step == Step::Back ? back_ : forward_;
  QList<HistoryEntry>& to = step == Step::Back ? forward_ : back_;
  if (from.isEmpty()) return false;
  const HistoryEntry target = from.last();
  const HistoryEntry left = Leaving();
  if (!ChangeFolder(target.folder, target.then, false)) return false;
  from.removeLast();
  to.append(left);
  if (active_) {
    step_ = step;
    skipped_.clear();
    stepOrigin_ = left;
  }
  return true;
}

// Whether a folder exists is only known once its listing fails: a folder of
// the history that is gone is skipped then, in the direction of the step.
bool PaneController::HistoryTargetGone() {
  if (step_ == Step::None) return false;
  const int error = model_->ListingError();
  if (error != ENOENT && error != ENOTDIR) return false;
  const Step step = step_;
  const QStringList skipped = skipped_ + QStringList{Shown(folder_)};
  const HistoryEntry origin = stepOrigin_;
  QList<HistoryEntry>& from = step == Step::Back ? back_ : forward_;
  QList<HistoryEntry>& to = step == Step::Back ? forward_ : back_;
  bool home = from.isEmpty();
  if (!home) {
    const HistoryEntry next = from.takeLast();
    home = !ChangeFolder(next.folder, next.then, false);
  }
  if (home) {
    // Nothing further that way: back where the step began.
    if (!to.isEmpty()) to.removeLast();
    if (!ChangeFolder(origin.folder, origin.then, false)) return false;
  }
  step_ = home ? Step::None : step;
  skipped_ = skipped;
  stepOrigin_ = origin;
  QStringList quoted;
  for (const QString& name : skipped) quoted << u'“' + name + u'”';
  emit message(skipped.size() == 1
                   ? Tr("The folder %1 no longer exists and was skipped.").arg(quoted.first())
                   : Tr("The folders %1 no longer exist and were skipped.").arg(quoted.join(u", ")),
               false);
  return true;
}

bool PaneController::ChangeFolder(const TNamespace& target, const Pending& then, bool remember) {
  if (!target.IsValid()) return false;
  if (!Ask(target)) return false;
  step_ = Step::None;
  // The history holds folders the pane showed, not those set while inactive.
  if (remember && active_ && target != folder_) {
    back_.append(Leaving());
    forward_.clear();
    // A long day of browsing keeps the last few hundred steps.
    if (back_.size() > 256) back_.removeFirst();
  }
  folder_ = target;
  pending_ = then;
  if (active_) Load();
  return true;
}

void PaneController::Load() {
  emit messageCleared();
  // The rows arrive in the recorded order from the first batch on.
  model_->SortTree(sortColumn_, sortDirection_);
  // The watch first: armed before the listing begins, it reports whatever
  // the listing misses, and the folder need not be listed twice.
  Watch();
  model_->SetFolder(folder_);
  emit folderChanged(folder_);
}

void PaneController::Watch() {
  // The watching thread arms the watch, off the GUI thread, and reports a
  // folder it cannot watch. The raw bytes keep a folder whose name is not
  // valid UTF-8 watchable. Naming the same folder again (a refresh) re-arms
  // a watch that died. Computer has no directory: no watch.
  const auto notifier = ChangeNotifier();
  if (!notifier->IsRegistered(this)) return;
  if (folder_.IsLocation()) {
    notifier->NotifyWatchFolder(this, QString());
    WatchLocation();
    return;
  }
  locationWatch_->Stop();
  if (folder_.IsFileSystem())
    notifier->NotifyWatchFolderRaw(this, folder_.RawPath());
  else
    notifier->NotifyWatchFolder(this, folder_.GetNameForParsing());
}

void PaneController::StopWatching() {
  locationWatch_->Stop();
  ChangeNotifier()->UnRegisterKernelChangeNotify(this);
}

bool PaneController::LocationMonitored() const {
  return folder_.IsLocation() && locationWatch_->Monitored();
}

bool PaneController::StopLoading() {
  if (!active_ || !model_->IsLoading()) return false;
  slowListing_->stop();
  // Clearing cancels the listing's job, and with it its GIO call.
  model_->Clear();
  pending_.active = false;
  emit busyChanged(false);
  emit message(Tr("Listing “%1” was stopped.").arg(Shown(folder_)), false);
  return true;
}

void PaneController::SetSlowListingNotice(int ms) {
  g_slowListingMs = std::max(ms, 0);
}

void PaneController::WatchLocation() {
  locationWatch_->Watch(folder_.Uri());
}

void PaneController::LocationNamesChanged(const QList<QByteArray>& names) {
  if (!active_ || !folder_.IsLocation() || locationWatch_->Watched() != folder_.Uri()) return;
  emit namesChanged(names);
  model_->ApplyChanges(names);
}

void PaneController::LoadFinished() {
  step_ = Step::None;
  skipped_.clear();
  emit busyChanged(false);
  ApplyPending();
}

void PaneController::Refresh() {
  if (!active_) return;
  // The model keeps the rows that still exist, with their indexes, across a
  // reload: the selection and the focus stay as they are and cost nothing,
  // however many items are selected. A selection still waiting for its
  // folder's listing (a view state being restored) is applied afterwards.
  emit messageCleared();
  // A watch that died or hit the limit is armed again.
  ChangeNotifier()->RearmWatch(this);
  model_->Reload();
  Watch();
  emit folderChanged(folder_);
}

void PaneController::FolderVanished(const TNamespace& nearest) {
  // The model looked off the GUI thread, starting at the folder itself: a
  // folder deleted and made again at once is listed anew and never gets here.
  if (!active_ || folder_.IsDesktop()) return;
  const TNamespace gone = folder_;
  if (!nearest.IsValid() || nearest == gone || !ChangeFolder(nearest, Pending(), false)) return;
  emit message(Tr("The folder “%1” no longer exists. Showing “%2” instead.")
                   .arg(Shown(gone), Shown(nearest)),
               false);
}

void PaneController::MountsChanged() {
  const TVolumeList& list = TVolumeList::Instance();
  if (!list.IsKnown()) return;
  std::vector<QByteArray> now;
  for (const VolumeInfo& v : list.Volumes()) now.push_back(v.mountPoint);
  const std::vector<QByteArray> before = std::exchange(mounts_, now);
  if (!active_ || !folder_.IsFileSystem()) return;
  const QByteArray& path = folder_.RawPath();
  // The deepest mount that went away under the folder.
  QByteArray gone;
  for (const QByteArray& m : before) {
    if (m == "/" || m.size() <= gone.size() || std::find(now.begin(), now.end(), m) != now.end())
      continue;
    if (path == m || (path.startsWith(m) && path.at(m.size()) == '/')) gone = m;
  }
  if (gone.isEmpty()) return;
  const TNamespace computer = TNamespace::Computer();
  if (!ChangeFolder(computer, Pending(), false)) return;
  emit message(Tr("“%1” was unmounted. Showing “%2” instead.")
                   .arg(Shown(TNamespace::FromPath(gone)), Shown(computer)),
               false);
}

// ---- change notifications

void PaneController::KernelChangesNotified(const TKernelChangeBatch& batch) {
  if (!active_) return;
  const QByteArray shown =
      folder_.IsFileSystem() ? folder_.RawPath() : EncodeFileName(folder_.GetNameForParsing());
  if (!batch.resolvedError.isEmpty()) emit messageWithdrawn(batch.resolvedError);
  if (shown.isEmpty() || batch.rawFolder != shown) return;  // a batch for a folder we left
  // A folder that could not be listed says why (access denied ...): that,
  // not the watch's failure that follows from it, is what the user reads.
  if (!batch.error.isEmpty() && model_->ListingError() == 0) emit message(batch.error, false);
  if (batch.folderGone) {
    model_->VerifyFolder();  // it may be back already; else the model names the nearest folder
    return;
  }
  if (batch.overflow) {
    Refresh();
    return;
  }
  if (batch.armed) model_->WatchArmed();
  if (batch.names.isEmpty()) return;
  emit namesChanged(batch.names);
  model_->ApplyChanges(batch.names);
}

// ---- sorting

void PaneController::SetSortColumn(int column) {
  column = std::max(column, -1);
  if (column == sortColumn_) return;
  sortColumn_ = column;
  emit sortStateChanged();
}

void PaneController::SetSortDirection(TSortDirection direction) {
  if (direction == sortDirection_) return;
  sortDirection_ = direction;
  emit sortStateChanged();
}

void PaneController::SortTree(int column, TSortDirection direction) {
  model_->SortTree(column, direction);
}

// ---- selection

QList<TNamespace> PaneController::SelectedItems() const {
  QList<TNamespace> items;
  // By ranges, not by index: a full selection is one range.
  for (const QItemSelectionRange& range : selection_->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      items.append(model_->ItemNamespace(model_->index(row, 0)));
  return items;
}

QList<QByteArray> PaneController::SelectedRawPaths() const {
  QList<QByteArray> paths;
  for (const TNamespace& ns : SelectedItems())
    if (ns.IsFileSystem() || ns.IsLocation()) paths.append(ns.RawPath());
  return paths;
}

int PaneController::SelectedCount() const {
  int n = 0;
  for (const QItemSelectionRange& range : selection_->selection()) n += range.height();
  return n;
}

TNamespace PaneController::FocusedItem() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? model_->ItemNamespace(current) : TNamespace();
}

void PaneController::SelectItems(const QList<TNamespace>& items) {
  std::vector<int> rows;
  rows.reserve(size_t(items.size()));
  const QByteArray dir = model_->RawDirectory();
  // Many items are found through one table of the rows' names; a few
  // through the model's own lookup.
  QHash<QByteArray, int> rowOfName;
  if (items.size() > 8 && folder_.IsFileSystem()) {
    const int n = model_->rowCount();
    rowOfName.reserve(n);
    for (int row = 0; row < n; ++row)
      rowOfName.insert(model_->ItemRawName(model_->index(row, 0)), row);
  }
  for (const TNamespace& ns : items) {
    if (!rowOfName.isEmpty() && ns.IsFileSystem() && ParentPath(ns.RawPath()) == dir) {
      const auto it = rowOfName.constFind(BaseName(ns.RawPath()));
      if (it != rowOfName.constEnd()) rows.push_back(it.value());
      continue;
    }
    const QModelIndex i = model_->IndexOf(ns);
    if (i.isValid()) rows.push_back(i.row());
  }
  const QItemSelection selection = RowRanges(model_, rows);
  if (selection == selection_->selection()) return;  // nothing to tell the views
  selection_->select(selection, QItemSelectionModel::ClearAndSelect);
}

void PaneController::ApplyPending() {
  if (!pending_.active) return;
  const Pending p = pending_;
  pending_.active = false;
  if (!p.selected.isEmpty() || selection_->hasSelection()) SelectItems(p.selected);
  if (p.top.IsValid()) {
    const QModelIndex top = model_->IndexOf(p.top);
    if (top.isValid()) emit topRestored(top);
  }
  const QModelIndex focus = p.focused.IsValid() ? model_->IndexOf(p.focused) : QModelIndex();
  if (focus.isValid()) {
    selection_->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    emit focusRestored(focus, p.focusAtTop);
  }
}

// ---- view state

TListviewViewState PaneController::CaptureViewState() const {
  TListviewViewState state;
  state.Folder = folder_;
  // A selection still waiting for its folder's listing is the one the pane
  // is about to show: caught at once (a tab left again quickly, a save
  // during a long listing), it is kept, not lost.
  if (pending_.active) {
    if (pending_.selected.size() <= kHistorySelectionLimit) state.Selected = pending_.selected;
    state.Focused = pending_.focused;
    return state;
  }
  // As the history does: past the limit only the focused item is kept, so
  // that a whole large folder selected costs neither megabytes of settings
  // nor seconds at close and start.
  if (SelectedCount() <= kHistorySelectionLimit) state.Selected = SelectedItems();
  state.Focused = FocusedItem();
  return state;
}

void PaneController::ApplyViewState(const TListviewViewState& state) {
  const Pending then{true, state.Selected, state.Focused, true, {}};
  if (state.Folder.IsValid() && state.Folder != folder_) {
    ChangeFolder(state.Folder, then, true);
    return;
  }
  selection_->clearSelection();
  pending_ = then;
  if (active_ && !model_->IsLoading()) ApplyPending();
}
