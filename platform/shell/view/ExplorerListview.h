#pragma once
// TVirtualExplorerListviewEx: a pane's list of a folder's items. One widget
// with two views over one folder model and one selection model: a details
// view (tree view with a header) and a mirror view (list view) for large
// icons, small icons, list and thumbnails. Switching styles keeps the folder,
// the items and the selection.
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <functional>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/fileops/DropPlan.h"
#include "platform/shell/model/FolderCompare.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/model/PaneFilter.h"
#include "platform/shell/view/ListviewKeys.h"
#include "platform/shell/view/ListviewViews.h"
#include "platform/shell/view/TypeAhead.h"
#include "platform/vcl/Control.h"
#include "platform/vcl/Sets.h"

class QItemSelectionModel;
class QKeyEvent;
class QMenu;
class QMimeData;
class QStackedWidget;
class TItemDelegate;
class TPaneFilterBar;
class TPaneSearch;
class TPaneMessage;
class TPaneStatusLine;
class TPopupMenu;
class TVirtualExplorerCombobox;
class KeyMap;

enum TViewStyleEx { vsxIcon, vsxSmallIcon, vsxList, vsxReport, vsxThumbs };

enum TColumnDetails { cdUser, cdVETColumns, cdShellColumns };
enum TFileSizeFormat { fsfExplorer, fsfActual, fsfDiskUsage };
enum THintMode { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum TThumbsHighlight { thNone, thSingleColor, thMultipleColors };
enum TFileObject { foFolders, foNonFolders, foHidden };
using TFileObjects = TSet<TFileObject>;

enum THeaderOption { hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs, hoVisible };
using THeaderOptions = TSet<THeaderOption>;

// The tree options. All are kept as set, but only some have an effect yet:
//   In effect: toAutoScroll, toEditable (rename), toMultiSelect,
//     toRightAlignSizeColumn, toContextMenus (item menu), toDragDrop
//     (dragging items out), toAcceptOLEDrop (dropping files onto a pane),
//     toMarkCutAndCopy with toUseBlendedImages (items cut to the clipboard
//     drawn faded; both are needed), toShellHints (detailed hints in
//     Details), toShellColumnMenu, toExecuteOnDblClk. Folders always browse
//     in the pane and icons always show, whatever toBrowseExecuteFolder and
//     toImages say.
//   Waiting for the thumbnails: toThreadedImages.
//   Without meaning in a flat list of one folder (kept for the settings):
//     toReportMode, toToggleOnDblClick, toShowTreeLines, toGhostedIfUnfocused,
//     toRightClickSelect (a right-click always selects), toSiblingSelectConstraint,
//     toHideRootFolder, the sync options, toBrowseExecuteFolderShortcut,
//     toBrowseExecuteZipFolder, toChangeNotifierThread (the notifier always
//     has its thread).
enum TAutoOption { toAutoScroll };
enum TMiscOption { toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick };
enum TPaintOption { toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused };
enum TSelectionOption { toMultiSelect, toRightClickSelect, toSiblingSelectConstraint };
enum TVETFolderOption { toHideRootFolder };
enum TVETShellOption {
  toRightAlignSizeColumn,
  toContextMenus,
  toDragDrop,
  toShellHints,
  toShellColumnMenu
};
enum TVETSyncOption { toCollapseTargetFirst, toExpandTarget, toSelectTarget };
enum TVETMiscOption {
  toBrowseExecuteFolder,
  toBrowseExecuteFolderShortcut,
  toBrowseExecuteZipFolder,
  toChangeNotifierThread,
  toExecuteOnDblClk
};
enum TVETImageOption { toImages, toThreadedImages, toMarkCutAndCopy };

// The option sets of a list view, read with P() and written with SetP().
class TVETTreeOptions {
 public:
#define HEXAPANE_OPTION_SET(Type, Name) \
  TSet<Type> Name() const {             \
    return Name##_;                     \
  }                                     \
  void Set##Name(TSet<Type> v) {        \
    Name##_ = v;                        \
    Changed();                          \
  }                                     \
                                        \
 private:                               \
  TSet<Type> Name##_;                   \
                                        \
 public:
  HEXAPANE_OPTION_SET(TAutoOption, AutoOptions)
  HEXAPANE_OPTION_SET(TMiscOption, MiscOptions)
  HEXAPANE_OPTION_SET(TPaintOption, PaintOptions)
  HEXAPANE_OPTION_SET(TSelectionOption, SelectionOptions)
  HEXAPANE_OPTION_SET(TVETFolderOption, VETFolderOptions)
  HEXAPANE_OPTION_SET(TVETShellOption, VETShellOptions)
  HEXAPANE_OPTION_SET(TVETSyncOption, VETSyncOptions)
  HEXAPANE_OPTION_SET(TVETMiscOption, VETMiscOptions)
  HEXAPANE_OPTION_SET(TVETImageOption, VETImageOptions)
#undef HEXAPANE_OPTION_SET
  // Called after any set changed; the list view applies the effects.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
};

class TVirtualTreeColumn {
 public:
  QString Text() const { return text_; }
  void SetText(const QString& t) { text_ = t; }
  int Width() const { return width_; }
  void SetWidth(int w) { width_ = w; }

 private:
  QString text_;
  int width_ = 100;
};

class TVirtualTreeColumns {
 public:
  int Count() const { return int(columns_.size()); }
  TVirtualTreeColumn* Items(int i) { return &columns_.at(size_t(i)); }
  const TVirtualTreeColumn* Items(int i) const { return &columns_.at(size_t(i)); }
  void Assign(const QStringList& captions);

 private:
  std::vector<TVirtualTreeColumn> columns_;
};

// The header of the details style. The sort it records and shows is the
// pane controller's: SortColumn and SortDirection read and write it there.
class TVTHeader {
 public:
  explicit TVTHeader(PaneController* owner) : owner_(owner) {}
  TVirtualTreeColumns* Columns() { return &columns_; }
  const TVirtualTreeColumns* Columns() const { return &columns_; }
  // Index of the sort column, -1 for none; held within -1 .. Count-1.
  int SortColumn() const;
  void SetSortColumn(int c);
  TSortDirection SortDirection() const;
  void SetSortDirection(TSortDirection d);
  THeaderOptions Options() const { return options_; }
  void SetOptions(THeaderOptions o);
  int AutoSizeIndex() const { return autoSizeIndex_; }
  void SetAutoSizeIndex(int i) { autoSizeIndex_ = i; }
  // Raised when the options changed.
  std::function<void()> OnChange;

 private:
  PaneController* owner_;
  TVirtualTreeColumns columns_;
  THeaderOptions options_;
  int autoSizeIndex_ = -1;
};

class TThumbsOptions {
 public:
  bool DetailedHints() const { return detailedHints_; }
  void SetDetailedHints(bool v) { detailedHints_ = v; }
  TThumbsHighlight Highlight() const { return highlight_; }
  void SetHighlight(TThumbsHighlight h) { highlight_ = h; }
  QString CacheFileName() const { return cacheFileName_; }
  void SetCacheFileName(const QString& f) { cacheFileName_ = f; }

 private:
  bool detailedHints_ = false;
  TThumbsHighlight highlight_ = thMultipleColors;
  QString cacheFileName_;
};

// A node of the list: one item of the folder (a row of the model).
class PVirtualNode {
 public:
  PVirtualNode() = default;
  explicit PVirtualNode(const QPersistentModelIndex& i) : index_(i) {}
  explicit operator bool() const { return index_.isValid(); }
  const QPersistentModelIndex& Index() const { return index_; }
  friend bool operator==(const PVirtualNode& a, const PVirtualNode& b) {
    return a.index_ == b.index_;
  }

 private:
  QPersistentModelIndex index_;
};

class TVirtualExplorerListviewEx : public TControl, private TItemViewHost, private PaneUser {
  Q_OBJECT
 public:
  using TVETOnRootChanging =
      std::function<void(TObject* Sender, TRootFolder NewValue, const TNamespace& CurrentNamespace,
                         const TNamespace* Namespace, bool& Allow)>;
  using TVTIncrementalSearchEvent = std::function<void(TObject* Sender, PVirtualNode Node,
                                                       const QString& SearchText, int& Result)>;

  explicit TVirtualExplorerListviewEx(QWidget* parent, const QString& name = {});
  ~TVirtualExplorerListviewEx() override;

  // Activation: inactive lists nothing but keeps its folder; activating reads
  // the folder afresh. Setting the value it has does nothing.
  bool Active() const;
  void SetActive(bool value);

  // The kind of the folder shown: rfDesktop, rfMyComputer, rfHome or
  // rfFileSystem. Setting it shows that root (the Desktop, Computer, Home).
  TRootFolder RootFolder() const;
  void SetRootFolder(TRootFolder r);
  // The folder shown (or kept while inactive).
  TNamespace RootFolderNamespace() const;
  // Shows another folder; OnRootChanging runs first and may refuse.
  void BrowseTo(const TNamespace& folder);
  // Shows the parent folder and selects the folder it came from; nothing at
  // the Desktop or while no folder is shown.
  void BrowseToPrevLevel();

  // Same style again does nothing; a switch keeps folder, items, selection.
  TViewStyleEx ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyleEx style);

  TColumnDetails ColumnDetails() const { return columnDetails_; }
  void SetColumnDetails(TColumnDetails c) { columnDetails_ = c; }
  TFileObjects FileObjects() const { return fileObjects_; }
  // Which items are listed; takes effect at the next listing.
  void SetFileObjects(TFileObjects f);
  // Whether this pane shows its hidden items (dot-files and the names of
  // the folder's ".hidden"), drawn faded; switching needs no new listing.
  bool ShowHiddenItems() const;
  void SetShowHiddenItems(bool show);
  TFileSizeFormat FileSizeFormat() const { return fileSizeFormat_; }
  void SetFileSizeFormat(TFileSizeFormat f) { fileSizeFormat_ = f; }
  // How the Type column compares; a different value sorts again when the
  // sort column is the Type column.
  TFileSort FileSort() const;
  void SetFileSort(TFileSort f);
  int DefaultNodeHeight() const { return defaultNodeHeight_; }
  void SetDefaultNodeHeight(int h);
  int Indent() const { return indent_; }
  void SetIndent(int i) { indent_ = i; }
  void SetDragSize(int width, int height) { dragWidth_ = width, dragHeight_ = height; }
  THintMode HintMode() const { return hintMode_; }
  void SetHintMode(THintMode m) { hintMode_ = m; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v) { showHint_ = v; }
  int ColumnMenuItemCount() const { return columnMenuItemCount_; }
  void SetColumnMenuItemCount(int n) { columnMenuItemCount_ = n; }

  TVETTreeOptions* TreeOptions() { return &treeOptions_; }
  TVTHeader* Header() { return &header_; }
  const TVTHeader* Header() const { return &header_; }
  TThumbsOptions* ThumbsOptions() { return &thumbsOptions_; }

  // Opens on a right-click where no item is hit (and over items without
  // toContextMenus); none: a right-click there does nothing.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  // The address box that follows this pane's folder.
  TVirtualExplorerCombobox* ExplorerComboBox() const;
  void SetExplorerComboBox(TVirtualExplorerCombobox* c);

  // Reads the folder again and rebuilds items and columns, keeping the
  // selected and the focused item. Nothing while inactive.
  void RefreshTree(bool restoreTopNode);
  // Sorts the items; does not touch the header's sort column or direction.
  void SortTree(int column, TSortDirection direction, bool initializeNodes);
  // Shows the focused item (the selection is shared by both views already).
  void SyncSelectedItems(bool updateFocus);
  void SyncInvalidate();

  PVirtualNode FindNode(const QString& path) const;
  void ClearSelection();
  void SetSelected(PVirtualNode node, bool value);
  bool Selected(PVirtualNode node) const;
  QList<PVirtualNode> SelectedNodes() const;
  PVirtualNode FocusedNode() const;
  void SetFocusedNode(PVirtualNode node);
  // Opens the node's name for editing; column -1 or 0: the name.
  void EditNode(PVirtualNode node, int column);
  bool ValidateNamespace(PVirtualNode node, TNamespace& ns) const;
  // Opens a node: a folder shows in this pane, anything else opens with the
  // desktop's default application (the pane's commands do it).
  void OpenNode(PVirtualNode node);

  // Back and forward through the folders the pane showed (Alt+Left,
  // Alt+Right, the mouse's back and forward buttons).
  void GoBack();
  void GoForward();

  // The status line under the items: count, selection and free space.
  bool StatusLineVisible() const;
  // Whether the user wants the status line; a search page hides it while
  // it is shown (it has its own).
  void SetStatusLineVisible(bool visible);
  QString StatusLineText() const;
  QString StatusLineFreeText() const;
  TPaneStatusLine* StatusLine() const { return status_; }

  // Marks the pane as the one the keyboard acts on: an accent line above
  // the items, and screen readers hear it in the list's description.
  bool ActiveMarker() const { return activeMarker_; }
  void SetActiveMarker(bool active);

  // A window with the selected items' name, type, place, size, dates and
  // owner; it does not block the program.
  void ShowProperties();
  // The batch rename of the selected items: its rules and their preview,
  // in a window that does not block the program; Rename there renames.
  void ShowBatchRename();

  // The quick filter: its line over the items opens with the keyboard in
  // it (the pane's Filter key, the pane menu); closing it clears the filter.
  void ShowFilter();
  void CloseFilter();
  // An item the user just made in the pane and waits to edit, which the
  // filter keeps out: the filter is cleared so that it shows. True when it
  // was kept out.
  bool RevealFilteredItem(const QByteArray& rawName);
  PaneFilter* Filter() const { return filter_; }
  TPaneFilterBar* FilterBar() const { return filterBar_; }
  // The search of the folder's tree, in place of the items (made when first
  // shown); closing it shows the items again.
  void ShowSearch();
  void CloseSearch();
  bool SearchShown() const;
  TPaneSearch* SearchPage() const { return search_; }

  // The message line of the pane ("" when none is shown).
  QString MessageText() const;
  void ShowMessage(const QString& text, bool error = true);
  void ClearMessage();

  // The view state: captured at once; applied by showing the folder and
  // selecting the items once they are listed.
  TListviewViewState CaptureViewState() const;
  void ApplyViewState(const TListviewViewState& state);

  // The widget-free part of the pane: folder, selection, navigation, sort,
  // and the commands on its files.
  PaneController* Controller() const { return controller_; }
  PaneCommands* Commands() const { return commands_; }
  FolderModel* Model() const;
  // The view showing the items in the current style.
  QAbstractItemView* CurrentView() const;
  TDetailsView* DetailsView() const;
  QListView* MirrorView() const;

  // ---- working with the other panes (ListviewPanes.cpp)
  // The keys the list obeys; none: the list's table (ListviewKeys.h). Not
  // owned; the window's keymap outlives its panes.
  void SetKeyMap(const KeyMap* keys) { keyMap_ = keys; }
  // Marks the pane where copies and moves to "the other pane" go: a
  // quieter line above its items than the active pane's.
  bool TargetMarker() const { return targetMarker_; }
  void SetTargetMarker(bool target);
  // The marks of a comparison, by raw name of the items of the folder
  // shown; they go when the pane shows another folder.
  void SetCompareMarks(QHash<QByteArray, CompareMarks> marks);
  void ClearCompareMarks();
  const QHash<QByteArray, CompareMarks>& CompareMarksShown() const { return compareMarks_; }
  CompareMarks CompareMarkOf(const QModelIndex& index) const;
  // Selects the marked items (and nothing else); how many there are.
  int SelectMarked();
  static QColor CompareMarkColor(CompareMarks marks);
  static QString CompareMarkText(CompareMarks marks);
  // A new folder in the folder shown, its name open for editing once it is
  // listed.
  void NewFolder();

  // A pane the item menu offers to copy or move to, or to open a folder in.
  struct TPaneChoice {
    int number = 0;     // its number on screen, from 1
    QString title;      // its folder, as the menu shows it
    QByteArray rawDir;  // empty: not a folder on disk
    TNamespace folder;
    bool self = false;  // this pane
  };
  // The shown panes, for the item menu's "Copy to", "Move to" and "Open in
  // Pane"; none: the menu has no such entries.
  std::function<QList<TPaneChoice>()> OnListPanes;
  // Show `folder` in the pane numbered `number`.
  std::function<void(int number, const TNamespace& folder)> OnOpenInPane;
  // A middle click on a folder: show it in a new tab of this pane.
  std::function<void(const TNamespace& folder)> OnOpenInNewTab;

  TVETOnRootChanging OnRootChanging;
  TVTIncrementalSearchEvent OnIncrementalSearch;
  // Answers the commands' Yes/No questions ("Open 1234 items?"); true: yes.
  // None: a message box asks. Tests answer here instead of a modal box.
  std::function<bool(const QString& question)> OnConfirm;
  // The same for what a location asks while it connects.
  std::function<MountPasswordReply(const MountPasswordRequest&)> OnMountPassword;
  std::function<int(const QString& message, const QStringList& choices)> OnMountChoice;

 protected:
  void FontChanged() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // TItemViewHost
  bool ItemViewKey(QAbstractItemView* view, QKeyEvent* event) override;
  void ItemViewSearch(QAbstractItemView* view, const QString& typed) override;
  void ItemViewContextMenu(QAbstractItemView* view, const QModelIndex& hit,
                           const QPoint& globalPos) override;
  QString ItemViewHint(QAbstractItemView* view, const QModelIndex& index) override;
  void ItemViewStartDrag(QAbstractItemView* view) override;
  QModelIndex ItemViewDragOver(QAbstractItemView* view, QDragMoveEvent* event) override;
  void ItemViewDragLeave(QAbstractItemView* view) override;
  void ItemViewDrop(QAbstractItemView* view, QDropEvent* event) override;
  // PaneUser
  bool Confirm(const QString& title, const QString& question) override;
  MountPasswordReply AskMountPassword(const MountPasswordRequest& request) override;
  int AskMountChoice(const QString& message, const QStringList& choices) override;

  // Browsing (ExplorerListview.cpp)
  bool AskRootChanging(const TNamespace& target);
  void FolderChanged();
  void SetBusy(bool busy);
  // Columns and sorting (ListviewHeader.cpp)
  void RebuildColumns();
  void ApplyHeaderState();
  void HeaderClicked(int section);
  void HeaderMenu(const QPoint& pos);
  void RememberColumnWidth(int section, int newSize);
  // Styles and looks (ListviewStyles.cpp)
  void ApplyViewStyle();
  // Row heights, icon and grid sizes for the style and font; the views are
  // laid out at once, or with the layout already due (`layoutNow` false:
  // rows were just inserted, and one layout is enough).
  void UpdateMetrics(bool layoutNow = true);
  void ApplyTreeOptions();
  int ListColumnWidth() const;
  void WidenForRows(int first, int last);
  // Items (ListviewItems.cpp)
  // The item menu (ListviewItemMenu.cpp)
  void ItemMenu(const QModelIndex& hit, const QPoint& globalPos);
  // "Other Application…": all applications, or a command, for the selection.
  void ChooseApplication(const QPersistentModelIndex& item);
  void AddPaneMenus(QMenu* menu, bool movable, bool folderItem, const TNamespace& itemNs);
  // The command a key runs: the keymap's when there is one, else the table's.
  bool ListCommandOfKey(const QKeyEvent* event, TListCommand* command) const;
  // The first key of a command as the item menu shows it: the keymap's
  // (none: nothing), else `fallback`.
  QString KeysShown(const char* id, const QString& fallback) const;
  void PaintMarker();
  void EditWhenListed(const QByteArray& path, int tries);
  void JumpTo(const QModelIndex& index);
  QModelIndex IndexOfNamespace(const TNamespace& ns) const;
  bool StartEdit(const QModelIndex& index);
  int FindTypeAhead(const QString& searchText) const;
  // Drops and cut marks (ListviewDrop.cpp)
  void ApplyDragDropOptions();
  QByteArray DropFolderAt(QAbstractItemView* view, const QPoint& pos, QModelIndex* item) const;
  void DropFiles(QAbstractItemView* view, QDropEvent* event);
  void CutMarksChanged(const QSet<QByteArray>& folders);
  // Folder sizes (ListviewSizes.cpp)
  void ConnectFolderSizes();
  QString FolderSizeText(const QModelIndex& index) const;
  QString FolderSizesStatus() const;

  PaneController* controller_ = nullptr;  // a child of this widget
  PaneCommands* commands_ = nullptr;      // a child of this widget
  PaneFilter* filter_ = nullptr;          // a child of this widget
  TPaneFilterBar* filterBar_ = nullptr;
  TPaneSearch* search_ = nullptr;  // in stack_, once shown
  TNamespace searchFolder_;        // the folder shown when the search opened
  TViewStyleEx viewStyle_ = vsxReport;
  TColumnDetails columnDetails_ = cdShellColumns;
  TFileObjects fileObjects_{foFolders, foNonFolders, foHidden};
  TFileSizeFormat fileSizeFormat_ = fsfExplorer;
  int defaultNodeHeight_ = 17;
  int indent_ = 0;
  int dragWidth_ = 150, dragHeight_ = 250;
  THintMode hintMode_ = hmHint;
  bool showHint_ = false;
  int columnMenuItemCount_ = 8;
  TVETTreeOptions treeOptions_;
  TVTHeader header_;
  TThumbsOptions thumbsOptions_;
  TPopupMenu* popupMenu_ = nullptr;
  QPointer<TVirtualExplorerCombobox> combo_;

  // Qt objects, owned by this widget through Qt's parent chain; the model
  // and the selection are the controller's.
  FolderModel* model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  TPaneMessage* message_ = nullptr;
  TPaneStatusLine* status_ = nullptr;
  bool statusWanted_ = true;   // the user's choice (SetStatusLineVisible)
  QWidget* marker_ = nullptr;  // the accent line of the active pane
  bool activeMarker_ = false;
  bool targetMarker_ = false;
  const KeyMap* keyMap_ = nullptr;
  QHash<QByteArray, CompareMarks> compareMarks_;
  QByteArray compareMarksDir_;  // the folder the marks belong to
  QString paneDescription_;     // the accessible description without "active"
  QStackedWidget* stack_ = nullptr;
  TDetailsView* details_ = nullptr;
  TMirrorView* mirror_ = nullptr;
  TItemDelegate* detailsDelegate_ = nullptr;
  TItemDelegate* mirrorDelegate_ = nullptr;

  TTypeAhead typeAhead_;
  // Column widths by caption, kept across folders.
  QHash<QString, int> columnWidths_;
  int listColumnWidth_ = 0;  // measured width of the list style's columns
  bool syncingHeader_ = false;
  // What is being dragged over the pane, read once when it enters.
  std::optional<PaneCommands::DragOffer> drag_;
  QMetaObject::Connection cutMarks_;
  // The row whose name is open for editing, to tell the user when another
  // program takes it away.
  QPersistentModelIndex edited_;
  QString editedName_;
};
