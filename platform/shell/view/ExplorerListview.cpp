// The pane list view: construction, and the public side of activation,
// browsing, the message line and the view state; the work is the pane
// controller's. Columns and
// sorting are in ListviewHeader.cpp, styles and looks in ListviewStyles.cpp,
// items (selection, rename, opening, type-ahead) in ListviewItems.cpp, the
// item menu and the properties in ListviewItemMenu.cpp, drops in
// ListviewDrop.cpp. What the pane does to files is its PaneCommands'.
#include "platform/shell/view/ExplorerListview.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/shell/core/VisibleName.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/PaneFilterBar.h"
#include "platform/shell/view/PaneMessage.h"
#include "platform/shell/view/PaneSearch.h"
#include "platform/shell/view/PaneStatusLine.h"
#include "platform/shell/view/ThumbnailRequests.h"
#include "platform/vcl/Application.h"

namespace {

// Whatever is none of the three special places counts as rfFileSystem, so that value alone does
// not prove the folder has a path; SetRootFolder() asks IsFileSystem() as well.
TRootFolder KindOf(const TNamespace& ns) {
  if (ns.IsDesktop()) return rfDesktop;
  if (ns.IsComputer()) return rfMyComputer;
  if (ns == TNamespace::Home()) return rfHome;
  return rfFileSystem;
}

}  // namespace

TVirtualExplorerListviewEx::TVirtualExplorerListviewEx(QWidget* parent, const QString& name)
    : TControl(parent, name),
      controller_(new PaneController(this)),
      commands_(new PaneCommands(controller_, this)),
      header_(controller_) {
  model_ = controller_->Model();
  selection_ = controller_->Selection();
  commands_->SetUser(this);
  // A handler that fails refuses the change, and its message is shown.
  controller_->OnFolderChanging = [this](const TNamespace& target) {
    bool allow = false;
    RunHandler([&] { allow = AskRootChanging(target); });
    return allow;
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // An accent line of constant height: marking a pane moves nothing.
  marker_ = new QWidget(this);
  marker_->setObjectName(QStringLiteral("ActiveMarker"));
  marker_->setFixedHeight(2);
  marker_->setAutoFillBackground(true);
  layout->addWidget(marker_);
  message_ = new TPaneMessage(this);
  layout->addWidget(message_);
  filter_ = new PaneFilter(controller_, this);
  filterBar_ = new TPaneFilterBar(filter_, this);
  filterBar_->OnLeave = [this] { CurrentView()->setFocus(Qt::OtherFocusReason); };
  layout->addWidget(filterBar_);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_, 1);
  status_ = new TPaneStatusLine(controller_, this);
  status_->setFont(TPaneStatusLine::SmallFont(font()));
  layout->addWidget(status_);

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
    view->viewport()->installEventFilter(this);  // the mouse's back and forward buttons
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      if (treeOptions_.VETMiscOptions().Contains(toExecuteOnDblClk))
        RunHandler([&] { OpenNode(PVirtualNode(QPersistentModelIndex(index))); });
    });
  }
  details_->setItemDelegate(detailsDelegate_);
  mirror_->setItemDelegate(mirrorDelegate_);
  for (TItemDelegate* d : {detailsDelegate_, mirrorDelegate_}) {
    d->OnRename = [this](const QModelIndex& index, const QString& newName) {
      RunHandler([&] { commands_->Rename(index, newName); });
    };
    d->MarkColor = [this](const QModelIndex& index) {
      return compareMarks_.isEmpty() ? QColor() : CompareMarkColor(CompareMarkOf(index));
    };
  }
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
  connect(model_, &FolderModel::firstBatch, this, [this] {
    if (viewStyle_ == vsxList || viewStyle_ == vsxSmallIcon) UpdateMetrics();
  });
  // The item being renamed went away (deleted or renamed by another
  // program): the editor closes with it, and the pane says why; nothing is
  // left selected for a key to act on by surprise.
  const auto editedItemGone = [this](const QString& name) {
    QTimer::singleShot(0, this, [this, name] {
      selection_->clearSelection();
      ShowMessage(tr("“%1” was deleted or renamed by another program while you were renaming it.")
                      .arg(name),
                  true);
    });
  };
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this, editedItemGone](const QModelIndex&, int first, int last) {
            if (edited_.isValid() && edited_.row() >= first && edited_.row() <= last) {
              editedItemGone(editedName_);
              edited_ = QPersistentModelIndex();
            }
          });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this, editedItemGone] {
    if (!editedName_.isEmpty() && !edited_.isValid()) editedItemGone(editedName_);
    if (!edited_.isValid()) editedName_.clear();
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    edited_ = QPersistentModelIndex();
    editedName_.clear();
  });
  for (TItemDelegate* d : {detailsDelegate_, mirrorDelegate_})
    connect(d, &QAbstractItemDelegate::closeEditor, this, [this] {
      edited_ = QPersistentModelIndex();
      editedName_.clear();
    });
  // Rows the notifier adds after the listing may be wider than the columns.
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            if (!model_->IsLoading()) WidenForRows(first, last);
          });
  connect(controller_, &PaneController::busyChanged, this, &TVirtualExplorerListviewEx::SetBusy);
  connect(controller_, &PaneController::folderChanged, this,
          &TVirtualExplorerListviewEx::FolderChanged);
  connect(controller_, &PaneController::message, this,
          [this](const QString& text, bool error) { ShowMessage(text, error); });
  connect(controller_, &PaneController::messageCleared, this,
          &TVirtualExplorerListviewEx::ClearMessage);
  // A warning that no longer holds (a watch armed at last) goes away.
  connect(controller_, &PaneController::messageWithdrawn, this, [this](const QString& text) {
    if (MessageText() == text) ClearMessage();
  });
  connect(commands_, &PaneCommands::message, this,
          [this](const QString& text, bool error) { ShowMessage(text, error); });
  connect(commands_, &PaneCommands::messageCleared, this,
          &TVirtualExplorerListviewEx::ClearMessage);
  connect(controller_, &PaneController::sortStateChanged, this,
          &TVirtualExplorerListviewEx::ApplyHeaderState);
  connect(model_, &FolderModel::renamed, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // A longer name may need wider list columns. Only the focused item is
    // followed: a batch of renames leaves the view where the user is.
    WidenForRows(index.row(), index.row());
    if (index.row() == selection_->currentIndex().row())
      CurrentView()->scrollTo(index);  // it may have moved in the order
  });
  controller_->OnCaptureTop = [this] {
    const QModelIndex top = CurrentView()->indexAt(QPoint(1, 1));
    return top.isValid() ? model_->ItemNamespace(top) : TNamespace();
  };
  connect(controller_, &PaneController::topRestored, this, [this](const QModelIndex& top) {
    CurrentView()->scrollTo(top, QAbstractItemView::PositionAtTop);
  });
  connect(controller_, &PaneController::focusRestored, this,
          [this](const QModelIndex& focus, bool atTop) {
            CurrentView()->scrollTo(
                focus, atTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
          });

  // The settings a pane is composed with; the window sets them again.
  SetFileObjects(fileObjects_);
  header_.SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs, hoVisible});
  treeOptions_.SetAutoOptions({toAutoScroll});
  treeOptions_.SetMiscOptions({toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick});
  treeOptions_.SetPaintOptions({toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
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
  ConnectFolderSizes();
}

TVirtualExplorerListviewEx::~TVirtualExplorerListviewEx() {
  // The delegates and the controller call back into this object; no
  // callbacks while tearing down.
  detailsDelegate_->OnRename = nullptr;
  mirrorDelegate_->OnRename = nullptr;
  detailsDelegate_->IsCut = nullptr;
  mirrorDelegate_->IsCut = nullptr;
  detailsDelegate_->TextOverride = nullptr;
  detailsDelegate_->MarkColor = nullptr;
  mirrorDelegate_->MarkColor = nullptr;
  treeOptions_.OnChange = nullptr;
  header_.OnChange = nullptr;
  controller_->OnFolderChanging = nullptr;
  controller_->OnCaptureTop = nullptr;
  commands_->SetUser(nullptr);
  disconnect(controller_, nullptr, this, nullptr);
  disconnect(commands_, nullptr, this, nullptr);
  // The views close their editors and the model resets as the children go,
  // after this object's members: nothing of that may reach them.
  disconnect(model_, nullptr, this, nullptr);
  disconnect(detailsDelegate_, nullptr, this, nullptr);
  disconnect(mirrorDelegate_, nullptr, this, nullptr);
}

// ---- activation and browsing

bool TVirtualExplorerListviewEx::Active() const {
  return controller_->Active();
}

void TVirtualExplorerListviewEx::SetActive(bool value) {
  controller_->SetActive(value);
}

TRootFolder TVirtualExplorerListviewEx::RootFolder() const {
  return KindOf(controller_->Folder());
}

TNamespace TVirtualExplorerListviewEx::RootFolderNamespace() const {
  return controller_->Folder();
}

FolderModel* TVirtualExplorerListviewEx::Model() const {
  return model_;
}

void TVirtualExplorerListviewEx::SetRootFolder(TRootFolder r) {
  const TNamespace& folder = controller_->Folder();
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
      // A folder with a path is kept; from a place without one, such as Computer, the pane goes to
      // "/".
      target = folder.IsFileSystem() ? folder : TNamespace::FromPath(QByteArrayLiteral("/"));
      break;
  }
  // The kind is compared too, because rfFileSystem takes the present folder as its target: with
  // /usr shown both tests hold and nothing happens, while a folder of another kind still goes
  // through BrowseTo().
  if (target == folder && r == RootFolder()) return;
  controller_->BrowseTo(target);
}

void TVirtualExplorerListviewEx::BrowseTo(const TNamespace& folder) {
  controller_->BrowseTo(folder);
}

void TVirtualExplorerListviewEx::BrowseToPrevLevel() {
  controller_->BrowseUp();
}

bool TVirtualExplorerListviewEx::AskRootChanging(const TNamespace& target) {
  if (!OnRootChanging) return true;
  // A handler that leaves `allow` untouched consents; it has to set false to refuse. With no
  // handler at all, each change is allowed.
  bool allow = true;
  // A copy, so the handler keeps seeing the folder it was asked about even if it makes the
  // controller change folders during the call.
  const TNamespace current = controller_->Folder();
  OnRootChanging(this, KindOf(target), current, &target, allow);
  return allow;
}

void TVirtualExplorerListviewEx::FolderChanged() {
  typeAhead_.Reset();
  // A comparison's marks belong to the folder compared.
  if (!compareMarks_.isEmpty() && model_->RawDirectory() != compareMarksDir_) ClearCompareMarks();
  RebuildColumns();
  if (model_->IsLoading() && model_->rowCount() == 0) {
    details_->scrollToTop();
    mirror_->scrollToTop();
  }
}

void TVirtualExplorerListviewEx::SetBusy(bool busy) {
  // Both views get the cursor, since the style may be switched while the pane is busy.
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    if (busy)
      view->viewport()->setCursor(Qt::BusyCursor);
    else
      view->viewport()->unsetCursor();
  }
  if (!busy && (viewStyle_ == vsxList || viewStyle_ == vsxSmallIcon)) UpdateMetrics();
}

TVirtualExplorerCombobox* TVirtualExplorerListviewEx::ExplorerComboBox() const {
  return combo_;
}

void TVirtualExplorerListviewEx::SetExplorerComboBox(TVirtualExplorerCombobox* c) {
  if (combo_ == c) return;
  // Set before the box is told: if the box calls back with itself, the first test finds combo_
  // equal and returns, which ends the mutual calls.
  combo_ = c;
  // The box follows this pane's controller; it is told once, not by us.
  if (combo_ && combo_->VirtualExplorerTree() != this) combo_->SetVirtualExplorerTree(this);
}

void TVirtualExplorerListviewEx::RefreshTree(bool) {
  controller_->Refresh();
}

void TVirtualExplorerListviewEx::SetFileObjects(TFileObjects f) {
  fileObjects_ = f;
  // The set becomes three flags: {foFolders, foHidden} gives true, false, true. foHidden is
  // separate from SetShowHiddenItems(), which switches the display of hidden items in the model.
  model_->SetFileObjects(f.Contains(foFolders), f.Contains(foNonFolders), f.Contains(foHidden));
}

bool TVirtualExplorerListviewEx::ShowHiddenItems() const {
  return model_->ShowHidden();
}

void TVirtualExplorerListviewEx::SetShowHiddenItems(bool show) {
  model_->SetShowHidden(show);
}

void TVirtualExplorerListviewEx::GoBack() {
  controller_->GoBack();
}

void TVirtualExplorerListviewEx::GoForward() {
  controller_->GoForward();
}

bool TVirtualExplorerListviewEx::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      (watched == details_->viewport() || watched == mirror_->viewport())) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    if (button == Qt::BackButton || button == Qt::ForwardButton) {
      RunHandler([&] { button == Qt::BackButton ? GoBack() : GoForward(); });
      return true;
    }
    if (button == Qt::MiddleButton && OnOpenInNewTab) {
      // A middle click on a folder opens it in a new tab, as in a browser.
      auto* view = watched == details_->viewport() ? static_cast<QAbstractItemView*>(details_)
                                                   : static_cast<QAbstractItemView*>(mirror_);
      const QModelIndex hit =
          view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).siblingAtColumn(0);
      if (hit.isValid() && hit.data(FolderModel::IsFolderRole).toBool()) {
        const TNamespace folder = model_->ItemNamespace(hit);
        RunHandler([&] { OnOpenInNewTab(folder); });
        return true;
      }
    }
  }
  return TControl::eventFilter(watched, event);
}

// ---- status line and active marker

bool TVirtualExplorerListviewEx::StatusLineVisible() const {
  return statusWanted_;
}

void TVirtualExplorerListviewEx::SetStatusLineVisible(bool visible) {
  statusWanted_ = visible;
  status_->setVisible(visible && !SearchShown());
}

QString TVirtualExplorerListviewEx::StatusLineText() const {
  return status_->ItemsText();
}

QString TVirtualExplorerListviewEx::StatusLineFreeText() const {
  return status_->FreeText();
}

void TVirtualExplorerListviewEx::SetActiveMarker(bool active) {
  if (paneDescription_.isNull()) paneDescription_ = accessibleDescription();
  activeMarker_ = active;
  const QPalette own = palette();
  PaintMarker();
  // The active pane's items lie on a faint tint of the highlight colour:
  // seen at a glance across the window, and the text stays as readable.
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    QPalette vp = view->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      const QColor base = own.color(g, QPalette::Base), accent = own.color(g, QPalette::Highlight);
      vp.setColor(g, QPalette::Base,
                  active ? QColor::fromRgbF(base.redF() * 0.92f + accent.redF() * 0.08f,
                                            base.greenF() * 0.92f + accent.greenF() * 0.08f,
                                            base.blueF() * 0.92f + accent.blueF() * 0.08f)
                         : base);
    }
    view->setPalette(vp);
  }
  const QString description = active          ? tr("Active pane. %1").arg(paneDescription_)
                              : targetMarker_ ? tr("Target pane. %1").arg(paneDescription_)
                                              : paneDescription_;
  setAccessibleDescription(description);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    if (view->accessibleDescription().isEmpty() || view->property("hexapaneSharedName").toBool())
      view->setAccessibleDescription(description);
  }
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

void TVirtualExplorerListviewEx::ShowSearch() {
  if (!search_) {
    search_ = new TPaneSearch(controller_, commands_, stack_);
    search_->OnClose = [this] { CloseSearch(); };
    stack_->addWidget(search_);
    // Another folder shown (a hit's folder opened, or the address box)
    // leaves the search; a refresh keeps it.
    connect(controller_, &PaneController::folderChanged, this, [this](const TNamespace& folder) {
      if (SearchShown() && folder != searchFolder_) CloseSearch();
    });
  }
  searchFolder_ = controller_->Folder();
  stack_->setCurrentWidget(search_);
  // The search says what it found; the folder's count below it would be
  // read as the results'.
  status_->hide();
  search_->FocusCriteria();
}

void TVirtualExplorerListviewEx::CloseSearch() {
  if (!search_) return;
  search_->Stop();
  if (stack_->currentWidget() == search_) {
    status_->setVisible(statusWanted_);
    QWidget* items = viewStyle_ == vsxReport ? static_cast<QWidget*>(details_) : mirror_;
    stack_->setCurrentWidget(items);
    items->setFocus(Qt::OtherFocusReason);
  }
}

bool TVirtualExplorerListviewEx::SearchShown() const {
  return search_ && stack_->currentWidget() == search_;
}

void TVirtualExplorerListviewEx::ShowFilter() {
  filterBar_->Open();
}

bool TVirtualExplorerListviewEx::RevealFilteredItem(const QByteArray& rawName) {
  if (!model_->IsFilteredOut(rawName)) return false;
  CloseFilter();
  return true;
}

void TVirtualExplorerListviewEx::CloseFilter() {
  const bool had = filterBar_->hasFocus() || filterBar_->isAncestorOf(QApplication::focusWidget());
  filterBar_->Close();
  if (had) CurrentView()->setFocus(Qt::OtherFocusReason);
}

// ---- view state

TListviewViewState TVirtualExplorerListviewEx::CaptureViewState() const {
  TListviewViewState state = controller_->CaptureViewState();
  const QModelIndex top = CurrentView()->indexAt(QPoint(1, 1));
  // With no item at the top, for example in an empty folder, Top keeps what the controller put
  // there.
  if (top.isValid()) state.Top = model_->ItemNamespace(top);
  return state;
}

void TVirtualExplorerListviewEx::ApplyViewState(const TListviewViewState& state) {
  controller_->ApplyViewState(state);
}
