#include "platform/shell/model/PaneController.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

#include "platform/shell/core/FileName.h"
#include "platform/shell/jobs/Jobs.h"

namespace {

// How a folder is named in messages: its path, or its display name.
QString Shown(const TNamespace& ns) {
  return ns.IsFileSystem() ? ns.GetNameForParsing() : ns.GetNameInFolder();
}

QString Tr(const char* text) {
  return QCoreApplication::translate("TPaneController", text);
}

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

TPaneController::TPaneController(QObject* parent) : QObject(parent), channel_(MakeChannel(this)) {
  model_ = new TFolderModel(this);
  selection_ = new QItemSelectionModel(model_, this);
  connect(model_, &TFolderModel::LoadStarted, this, [this] { emit BusyChanged(true); });
  connect(model_, &TFolderModel::LoadFinished, this, &TPaneController::LoadFinished);
  connect(model_, &TFolderModel::LoadFailed, this, [this](const QString& message) {
    emit BusyChanged(false);
    pending_.active = false;
    emit Message(message, true);
  });
  connect(model_, &TFolderModel::FolderVanished, this, &TPaneController::FolderVanished);
}

TPaneController::~TPaneController() {
  channel_->Close();
}

// ---- activation and browsing

void TPaneController::SetActive(bool value) {
  if (value == active_) return;
  if (value) {
    // Activation shows the folder anew, so the handler hears of it first.
    if (!Ask(folder_)) return;
    active_ = true;
    Load();
  } else {
    active_ = false;
    model_->Clear();
    emit MessageCleared();
    emit BusyChanged(false);
  }
}

bool TPaneController::Ask(const TNamespace& target) {
  return !OnFolderChanging || OnFolderChanging(target);
}

bool TPaneController::BrowseTo(const TNamespace& folder) {
  return ChangeFolder(folder, Pending(), true);
}

bool TPaneController::BrowseUp() {
  if (!active_) return false;
  const std::optional<TNamespace> parent = folder_.Parent();
  if (!parent) return false;
  // Coming up, the folder we left is the natural place to continue from.
  return ChangeFolder(*parent, Pending{true, {folder_}, folder_, false}, true);
}

bool TPaneController::GoBack() {
  if (back_.isEmpty()) return false;
  const TNamespace target = back_.last();
  const TNamespace left = folder_;
  if (!ChangeFolder(target, Pending{true, {}, {}, false}, false)) return false;
  back_.removeLast();
  forward_.append(left);
  return true;
}

bool TPaneController::GoForward() {
  if (forward_.isEmpty()) return false;
  const TNamespace target = forward_.last();
  const TNamespace left = folder_;
  if (!ChangeFolder(target, Pending(), false)) return false;
  forward_.removeLast();
  back_.append(left);
  return true;
}

bool TPaneController::ChangeFolder(const TNamespace& target, const Pending& then, bool remember) {
  if (!target.IsValid()) return false;
  if (!Ask(target)) return false;
  // The history holds folders the pane showed, not those set while inactive.
  if (remember && active_ && target != folder_) {
    back_.append(folder_);
    forward_.clear();
    // A long day of browsing keeps the last few hundred steps.
    if (back_.size() > 256) back_.removeFirst();
  }
  folder_ = target;
  pending_ = then;
  if (active_) Load();
  return true;
}

void TPaneController::Load() {
  emit MessageCleared();
  // The rows arrive in the recorded order from the first batch on.
  model_->SortTree(sortColumn_, sortDirection_);
  model_->SetFolder(folder_);
  emit FolderChanged(folder_);
}

void TPaneController::LoadFinished() {
  emit BusyChanged(false);
  ApplyPending();
}

void TPaneController::Refresh() {
  if (!active_) return;
  // The model keeps the rows that still exist, with their indexes, across a
  // reload: the selection and the focus stay as they are and cost nothing,
  // however many items are selected. A selection still waiting for its
  // folder's listing (a view state being restored) is applied afterwards.
  emit MessageCleared();
  model_->Reload();
  emit FolderChanged(folder_);
}

void TPaneController::FolderVanished(const TNamespace& nearest) {
  // The model looked off the GUI thread, starting at the folder itself: a
  // folder deleted and made again at once is listed anew and never gets here.
  if (!active_ || folder_.IsDesktop()) return;
  const TNamespace gone = folder_;
  if (!nearest.IsValid() || nearest == gone || !ChangeFolder(nearest, Pending(), false)) return;
  emit Message(
      Tr("The folder “%1” no longer exists. Showing “%2” instead.").arg(Shown(gone), Shown(nearest)),
      false);
}

// ---- change notifications

void TPaneController::KernelChangesNotified(const TKernelChangeBatch& batch) {
  if (!active_) return;
  const QByteArray shown =
      folder_.IsFileSystem() ? folder_.RawPath() : EncodeFileName(folder_.GetNameForParsing());
  if (shown.isEmpty() || batch.rawFolder != shown) return;  // a batch for a folder we left
  if (!batch.error.isEmpty()) emit Message(batch.error, false);
  if (batch.folderGone) {
    model_->VerifyFolder();  // it may be back already; else the model names the nearest folder
    return;
  }
  if (batch.overflow) {
    Refresh();
    return;
  }
  if (!batch.names.isEmpty()) model_->ApplyChanges(batch.names);
}

// ---- sorting

void TPaneController::SetSortColumn(int column) {
  column = std::max(column, -1);
  if (column == sortColumn_) return;
  sortColumn_ = column;
  emit SortStateChanged();
}

void TPaneController::SetSortDirection(TSortDirection direction) {
  if (direction == sortDirection_) return;
  sortDirection_ = direction;
  emit SortStateChanged();
}

void TPaneController::SortTree(int column, TSortDirection direction) {
  model_->SortTree(column, direction);
}

// ---- selection

QList<TNamespace> TPaneController::SelectedItems() const {
  QList<TNamespace> items;
  // By ranges, not by index: a full selection is one range.
  for (const QItemSelectionRange& range : selection_->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      items.append(model_->ItemNamespace(model_->index(row, 0)));
  return items;
}

QList<QByteArray> TPaneController::SelectedRawPaths() const {
  QList<QByteArray> paths;
  for (const TNamespace& ns : SelectedItems())
    if (ns.IsFileSystem()) paths.append(ns.RawPath());
  return paths;
}

int TPaneController::SelectedCount() const {
  int n = 0;
  for (const QItemSelectionRange& range : selection_->selection()) n += range.height();
  return n;
}

TNamespace TPaneController::FocusedItem() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? model_->ItemNamespace(current) : TNamespace();
}

void TPaneController::SelectItems(const QList<TNamespace>& items) {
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

void TPaneController::ApplyPending() {
  if (!pending_.active) return;
  const Pending p = pending_;
  pending_.active = false;
  if (!p.selected.isEmpty() || selection_->hasSelection()) SelectItems(p.selected);
  const QModelIndex focus = p.focused.IsValid() ? model_->IndexOf(p.focused) : QModelIndex();
  if (focus.isValid()) {
    selection_->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    emit FocusRestored(focus, p.focusAtTop);
  }
}

// ---- view state

TListviewViewState TPaneController::CaptureViewState() const {
  TListviewViewState state;
  state.Folder = folder_;
  state.Selected = SelectedItems();
  state.Focused = FocusedItem();
  return state;
}

void TPaneController::ApplyViewState(const TListviewViewState& state) {
  const Pending then{true, state.Selected, state.Focused, true};
  if (state.Folder.IsValid() && state.Folder != folder_) {
    ChangeFolder(state.Folder, then, true);
    return;
  }
  selection_->clearSelection();
  pending_ = then;
  if (active_ && !model_->IsLoading()) ApplyPending();
}
