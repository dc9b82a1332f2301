// The pane list view: construction, activation, browsing, the change
// notifier's batches, the message line and the view state. Columns and
// sorting are in ListviewHeader.cpp, styles and looks in ListviewStyles.cpp,
// items (selection, rename, opening, type-ahead, menus) in ListviewItems.cpp.
#include "platform/shell/view/ExplorerListview.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/PaneMessage.h"
#include "platform/shell/view/ThumbnailRequests.h"
#include "platform/vcl/Application.h"

namespace {

TRootFolder KindOf(const TNamespace& ns) {
  if (ns.IsDesktop()) return rfDesktop;
  if (ns.IsComputer()) return rfMyComputer;
  if (ns == TNamespace::Home()) return rfHome;
  return rfFileSystem;
}

// How a folder is named in messages: its path, or its display name.
QString Shown(const TNamespace& ns) {
  return ns.IsFileSystem() ? ns.GetNameForParsing() : ns.GetNameInFolder();
}

void SetBusy(QAbstractItemView* view, bool busy) {
  if (busy)
    view->viewport()->setCursor(Qt::BusyCursor);
  else
    view->viewport()->unsetCursor();
}

}  // namespace

TVirtualExplorerListviewEx::TVirtualExplorerListviewEx(QWidget* parent, const QString& name)
    : TControl(parent, name) {
  model_ = new TFolderModel(this);
  selection_ = new QItemSelectionModel(model_, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  message_ = new TPaneMessage(this);
  layout->addWidget(message_);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_, 1);

  details_ = new TDetailsView(this, stack_);
  details_->setObjectName(QStringLiteral("DetailsView"));
  mirror_ = new TMirrorView(this, stack_);
  mirror_->setObjectName(QStringLiteral("MirrorView"));
  detailsDelegate_ = new TItemDelegate(details_);
  mirrorDelegate_ = new TItemDelegate(mirror_);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    view->setModel(model_);
    // One selection for both views: a style switch keeps it as it is.
    QItemSelectionModel* own = view->selectionModel();
    view->setSelectionModel(selection_);
    delete own;
    view->setFrameShape(QFrame::NoFrame);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      if (treeOptions_.VETMiscOptions().Contains(toExecuteOnDblClk))
        RunHandler([&] { OpenNode(PVirtualNode(QPersistentModelIndex(index))); });
    });
  }
  details_->setItemDelegate(detailsDelegate_);
  mirror_->setItemDelegate(mirrorDelegate_);
  for (TItemDelegate* d : {detailsDelegate_, mirrorDelegate_})
    d->OnRename = [this](const QModelIndex& index, const QString& newName) {
      RunHandler([&] { RenameItem(index, newName); });
    };
  stack_->addWidget(details_);
  stack_->addWidget(mirror_);

  QHeaderView* header = details_->header();
  connect(header, &QHeaderView::sectionClicked, this, &TVirtualExplorerListviewEx::HeaderClicked);
  connect(header, &QHeaderView::customContextMenuRequested, this,
          &TVirtualExplorerListviewEx::HeaderMenu);
  connect(header, &QHeaderView::sectionResized, this,
          [this](int section, int, int newSize) { RememberColumnWidth(section, newSize); });

  connect(model_, &QAbstractItemModel::modelReset, this,
          &TVirtualExplorerListviewEx::ApplyHeaderState);
  connect(model_, &TFolderModel::LoadStarted, this, [this] {
    SetBusy(details_, true);
    SetBusy(mirror_, true);
  });
  connect(model_, &TFolderModel::FirstBatch, this, [this] {
    if (viewStyle_ == vsxList || viewStyle_ == vsxSmallIcon) UpdateMetrics();
  });
  connect(model_, &TFolderModel::LoadFinished, this, &TVirtualExplorerListviewEx::LoadFinished);
  connect(model_, &TFolderModel::LoadFailed, this, [this](const QString& message) {
    SetBusy(details_, false);
    SetBusy(mirror_, false);
    pending_.active = false;
    ShowMessage(message, true);
  });
  connect(model_, &TFolderModel::FolderVanished, this, [this](const TNamespace& nearest) {
    RunHandler([&] { ShowNearestExistingAncestor(nearest); });
  });
  connect(model_, &TFolderModel::RenameFailed, this,
          [this](const QString& message) { ShowMessage(message, true); });
  connect(model_, &TFolderModel::Renamed, this, [this](const QModelIndex& index) {
    if (index.isValid()) CurrentView()->scrollTo(index);  // it may have moved in the order
  });

  // The settings a pane is composed with; the window sets them again.
  SetFileObjects(fileObjects_);
  header_.SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs, hoVisible});
  treeOptions_.SetAutoOptions({toAutoScroll});
  treeOptions_.SetMiscOptions({toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick});
  treeOptions_.SetSelectionOptions({toMultiSelect, toRightClickSelect, toSiblingSelectConstraint});
  treeOptions_.SetVETShellOptions({toRightAlignSizeColumn, toDragDrop, toShellColumnMenu});
  treeOptions_.SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut,
                                  toBrowseExecuteZipFolder, toChangeNotifierThread,
                                  toExecuteOnDblClk});
  treeOptions_.SetVETImageOptions({toImages, toThreadedImages, toMarkCutAndCopy});
  treeOptions_.OnChange = [this] { ApplyTreeOptions(); };
  header_.OnChange = [this] { ApplyHeaderState(); };
  ApplyTreeOptions();
  ApplyHeaderState();
  ApplyViewStyle();
  new TThumbnailRequests(this);  // pictures in the Thumbnails style; owned as a child
}

TVirtualExplorerListviewEx::~TVirtualExplorerListviewEx() {
  // The delegates call back into this object; no callbacks while tearing down.
  detailsDelegate_->OnRename = nullptr;
  mirrorDelegate_->OnRename = nullptr;
  treeOptions_.OnChange = nullptr;
  header_.OnChange = nullptr;
}

// ---- activation and browsing

void TVirtualExplorerListviewEx::SetActive(bool value) {
  if (value == active_) return;
  if (value) {
    // Activation shows the folder anew, so the handler hears of it first.
    if (!AskRootChanging(folder_)) return;
    active_ = true;
    LoadFolder();
  } else {
    active_ = false;
    model_->Clear();
    message_->Clear();
    SetBusy(details_, false);
    SetBusy(mirror_, false);
  }
}

void TVirtualExplorerListviewEx::SetRootFolder(TRootFolder r) {
  TNamespace target;
  switch (r) {
    case rfDesktop:
      target = TNamespace::Desktop();
      break;
    case rfMyComputer:
      target = TNamespace::Computer();
      break;
    case rfHome:
      target = TNamespace::Home();
      break;
    case rfFileSystem:
      target = folder_.IsFileSystem() ? folder_ : TNamespace::FromPath(QByteArrayLiteral("/"));
      break;
  }
  if (target == folder_ && r == rootFolder_) return;
  ChangeFolder(target);
}

void TVirtualExplorerListviewEx::BrowseTo(const TNamespace& folder) {
  ChangeFolder(folder);
}

void TVirtualExplorerListviewEx::BrowseToPrevLevel() {
  if (!active_) return;
  const std::optional<TNamespace> parent = folder_.Parent();
  if (!parent) return;
  // Coming up, the folder we left is the natural place to continue from.
  ChangeFolder(*parent, Pending{true, {folder_}, folder_, false});
}

bool TVirtualExplorerListviewEx::AskRootChanging(const TNamespace& target) {
  if (!OnRootChanging) return true;
  bool allow = true;
  const TNamespace current = folder_;
  OnRootChanging(this, KindOf(target), current, &target, allow);
  return allow;
}

bool TVirtualExplorerListviewEx::ChangeFolder(const TNamespace& target) {
  return ChangeFolder(target, Pending());
}

bool TVirtualExplorerListviewEx::ChangeFolder(const TNamespace& target, const Pending& then) {
  if (!target.IsValid()) return false;
  if (!AskRootChanging(target)) return false;
  folder_ = target;
  rootFolder_ = KindOf(target);
  pending_ = then;
  if (active_) LoadFolder();
  return true;
}

void TVirtualExplorerListviewEx::LoadFolder() {
  message_->Clear();
  typeAhead_.Reset();
  model_->SortTree(header_.SortColumn(), header_.SortDirection());
  model_->SetFolder(folder_);
  RebuildColumns();
  model_->SortTree(header_.SortColumn(), header_.SortDirection());
  details_->scrollToTop();
  mirror_->scrollToTop();
  if (combo_) combo_->ListviewFolderChanged(folder_);
  emit FolderShown();
}

void TVirtualExplorerListviewEx::LoadFinished() {
  SetBusy(details_, false);
  SetBusy(mirror_, false);
  if (viewStyle_ == vsxList || viewStyle_ == vsxSmallIcon) UpdateMetrics();
  ApplyPending();
}

void TVirtualExplorerListviewEx::ShowNearestExistingAncestor(const TNamespace& nearest) {
  if (!active_ || folder_.IsDesktop()) return;
  const TNamespace gone = folder_;
  const std::optional<TNamespace> p = nearest;  // found by the model, off the GUI thread
  if (!p || !ChangeFolder(*p)) return;
  ShowMessage(
      tr("The folder “%1” no longer exists. Showing “%2” instead.").arg(Shown(gone), Shown(*p)),
      false);
}

TVirtualExplorerCombobox* TVirtualExplorerListviewEx::ExplorerComboBox() const {
  return combo_;
}

void TVirtualExplorerListviewEx::SetExplorerComboBox(TVirtualExplorerCombobox* c) {
  combo_ = c;
  if (combo_ && active_) combo_->ListviewFolderChanged(folder_);
}

void TVirtualExplorerListviewEx::RefreshTree(bool) {
  if (!active_) return;
  // A selection still waiting for its folder's listing (a view state being
  // restored) outranks the one that is shown meanwhile.
  if (!pending_.active) {
    Pending p{true, {}, {}, false};
    for (const QModelIndex& i : selection_->selectedRows(0))
      p.selected.append(model_->ItemNamespace(i));
    const QModelIndex current = selection_->currentIndex();
    if (current.isValid()) p.focused = model_->ItemNamespace(current);
    pending_ = p;
  }
  message_->Clear();
  ChangeNotifier()->RearmWatch(this);  // a watch that died or hit the limit
  model_->Reload();
  RebuildColumns();
}

void TVirtualExplorerListviewEx::ApplyPending() {
  if (!pending_.active) return;
  const Pending p = pending_;
  pending_.active = false;
  QItemSelection selection;
  for (const TNamespace& ns : p.selected) {
    const QModelIndex i = IndexOfNamespace(ns);
    if (i.isValid()) selection.select(i, i);
  }
  if (!selection.isEmpty() || !p.selected.isEmpty())
    selection_->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const QModelIndex focus = p.focused.IsValid() ? IndexOfNamespace(p.focused) : QModelIndex();
  if (focus.isValid()) {
    selection_->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    CurrentView()->scrollTo(
        focus, p.focusAtTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
  }
}

QModelIndex TVirtualExplorerListviewEx::IndexOfNamespace(const TNamespace& ns) const {
  return model_->IndexOf(ns);
}

void TVirtualExplorerListviewEx::SetFileObjects(TFileObjects f) {
  fileObjects_ = f;
  model_->SetFileObjects(f.Contains(foFolders), f.Contains(foNonFolders), f.Contains(foHidden));
}

// ---- change notifications

void TVirtualExplorerListviewEx::KernelChangesNotified(const TKernelChangeBatch& batch) {
  if (!active_) return;
  const QByteArray shown =
      folder_.IsFileSystem() ? folder_.RawPath() : QFile::encodeName(folder_.GetNameForParsing());
  if (shown.isEmpty() || batch.rawFolder != shown) return;  // a batch for a folder we left
  if (!batch.error.isEmpty()) ShowMessage(batch.error, false);
  if (!batch.resolvedError.isEmpty() && MessageText() == batch.resolvedError) ClearMessage();
  if (batch.folderGone) {
    model_->VerifyFolder();  // it may be back already; else the model names the nearest folder
    return;
  }
  if (batch.overflow) {
    RefreshTree(false);
    return;
  }
  if (!batch.names.isEmpty()) model_->ApplyChanges(batch.names);
}

// ---- message line

QString TVirtualExplorerListviewEx::MessageText() const {
  return message_->Text();
}

void TVirtualExplorerListviewEx::ShowMessage(const QString& text, bool error) {
  message_->Show(text, error ? TPaneMessage::Error : TPaneMessage::Information);
}

void TVirtualExplorerListviewEx::ClearMessage() {
  message_->Clear();
}

// ---- view state

TListviewViewState TVirtualExplorerListviewEx::CaptureViewState() const {
  TListviewViewState state;
  state.Folder = folder_;
  for (const QModelIndex& i : selection_->selectedRows(0))
    state.Selected.append(model_->ItemNamespace(i));
  const QModelIndex current = selection_->currentIndex();
  if (current.isValid()) state.Focused = model_->ItemNamespace(current);
  const QModelIndex top = CurrentView()->indexAt(QPoint(1, 1));
  if (top.isValid()) state.Top = model_->ItemNamespace(top);
  return state;
}

void TVirtualExplorerListviewEx::ApplyViewState(const TListviewViewState& state) {
  const Pending then{true, state.Selected, state.Focused, true};
  if (state.Folder.IsValid() && state.Folder != folder_) {
    ChangeFolder(state.Folder, then);
    return;
  }
  selection_->clearSelection();
  pending_ = then;
  if (active_ && !model_->IsLoading()) ApplyPending();
}
