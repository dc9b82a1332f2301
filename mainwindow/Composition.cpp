// The window's fixed composition: two rows of three panes with splitters,
// the context menu and the two timers, with their names, nesting, alignment,
// initial geometry and handler bindings.
#include <QApplication>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "mainwindow/UpGlyph.h"

namespace {

// The tables add up to the client area set below. The rows give 320 + 3 + 348 = 671 and the
// columns 300 + 3 + 300 + 3 + 307 = 913, the 3s being splitters. Change one figure and the lefts
// and the client size must follow.
constexpr int kRowHeight[2] = {320, 348};
constexpr int kColumnWidth[3] = {300, 300, 307};
constexpr int kColumnLeft[3] = {0, 303, 606};

// Takes the one-based numbers of kPanes, so the result can be read aloud as it is: 2 and 3 give
// "row 2, column 3".
QString PaneWhere(int r, int c) {
  return QStringLiteral("row %1, column %2").arg(r).arg(c);
}

}  // namespace

// Builds from the outside in, because each step uses members that the one before has stored: the
// two rows, the pane panels and their splitters, the contents of the panes, then the menu and the
// timers. It runs inside TMain's constructor, so nothing here may count on ListViews or the lookup
// maps, which FormCreate fills later.
void TMain::CreateComponents() {
  SetCaption(QStringLiteral("Hexapane"));
  setObjectName(QStringLiteral("Main"));
  // The initial composition: outer 921 x 703 at 393, 203 with a client area of
  // 913 x 671; the creation handler sizes and centres it before it shows.
  SetLeft(393);
  SetTop(203);
  SetClientWidth(913);
  SetClientHeight(671);

  VP01 = new TPanel(this, QStringLiteral("VP01"));
  VP01->SetBounds(0, 0, 913, 320);
  VP01->SetAlign(alTop);
  VS01 = new TSplitter(this, QStringLiteral("VS01"));
  VS01->SetBounds(0, 320, 913, 3);
  VS01->SetAlign(alTop);
  VS01->setCursor(Qt::SplitVCursor);
  VP02 = new TPanel(this, QStringLiteral("VP02"));
  VP02->SetBounds(0, 323, 913, 348);
  // The lower row takes what VP01 and the splitter leave, so it absorbs the change when the
  // creation handler resizes the window.
  VP02->SetAlign(alClient);

  // Each row reads HPr1, HSr1, HPr2, HSr2, HPr3: created in that order, which
  // is also the order the alignment keeps among equal positions.
  for (const TPaneMembers& p : kPanes) {
    // kPanes counts rows and columns from 1, the tables and kRows from 0. The component names keep
    // the one-based form: row 2, column 3 gives "23" and so HP23.
    const int r = p.Row - 1, c = p.Column - 1;
    const QString rc = QStringLiteral("%1%2").arg(p.Row).arg(p.Column);
    TPanel* row = this->*kRows[size_t(r)];
    TPanel* hp = new TPanel(row, QStringLiteral("HP") + rc);
    hp->SetBounds(kColumnLeft[c], 0, kColumnWidth[c], kRowHeight[r]);
    // HS is a null member pointer for a pane with no splitter to its right. That pane fills the
    // rest of the row, while the others keep their width and are moved by their splitter.
    hp->SetAlign(p.HS ? alLeft : alClient);
    // Bound after the two calls above, so neither of them can call HPanelResize while it runs.
    hp->OnResize = [this](TObject* Sender) { HPanelResize(Sender); };
    this->*p.HP = hp;
    if (p.HS) {
      TSplitter* hs = new TSplitter(row, QStringLiteral("HS") + rc);
      // The splitter starts where its panel ends and is as wide as the gap in kColumnLeft: in the
      // first column it covers 300 to 302, and the next panel starts at 303.
      hs->SetBounds(kColumnLeft[c] + kColumnWidth[c], 0, 3, kRowHeight[r]);
      hs->SetAlign(alLeft);
      hs->setCursor(Qt::SplitHCursor);
      this->*p.HS = hs;
    }
  }
  // CreatePane reads the panel and its size through p.HP, so the loop above has to have stored it
  // first.
  for (const TPaneMembers& p : kPanes) CreatePane(p);

  CreateMenu();

  EditTimer = new TTimer(this, QStringLiteral("EditTimer"));
  EditTimer->SetEnabled(false);
  EditTimer->SetInterval(200);
  EditTimer->OnTimer = [this](TObject* Sender) { EditTimerTimer(Sender); };
  RefreshTimer = new TTimer(this, QStringLiteral("RefreshTimer"));
  // Off until the end of FormCreate. The handler turns the timer off at each tick and on again
  // only after the first, so it ticks twice: once to activate the panes, once to refresh them.
  RefreshTimer->SetEnabled(false);
  // As short as it can be: the interval only has to hand the work over to the message loop.
  RefreshTimer->SetInterval(1);
  RefreshTimer->OnTimer = [this](TObject* Sender) { RefreshTimerTimer(Sender); };

  CreatePaneKeys();
  WirePanesTogether();
  // Disconnected in ~TMain: the form's own destructor deletes the panes,
  // which moves the focus while TMain is already gone.
  focusChanged_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { PaneFocusChanged(now); });
  // Has to come after the CreatePane loop, since it marks the list and the address box of every
  // entry in kPanes.
  SetActivePane(LV11);
}

// Fills one pane panel: a 24 pixel strip on top with the up button at its left and the address box
// beside it, and the file list below. The list is only prepared here. It is made active, and gets
// its popup menu, at the first tick of RefreshTimer.
void TMain::CreatePane(const TPaneMembers& p) {
  TPanel* hp = this->*p.HP;
  const QString rc = QStringLiteral("%1%2").arg(p.Row).arg(p.Column);
  const QString where = PaneWhere(p.Row, p.Column);
  // The children are sized from the panel's starting size. In row 2, column 3 that is 307 x 348,
  // so the address box is 283 wide and the list 324 high.
  const int width = hp->Width(), height = hp->Height();

  auto* bp = new TPanel(hp, QStringLiteral("BP") + rc);
  bp->SetBounds(0, 0, width, 24);
  bp->SetAlign(alTop);
  auto* pd = new TPanel(bp, QStringLiteral("PD") + rc);
  pd->SetBounds(0, 0, 24, 24);
  pd->SetAlign(alLeft);
  auto* up = new TSpeedButton(pd, QStringLiteral("UP") + rc);
  up->SetBounds(0, 0, 24, 24);
  up->SetFlat(true);
  up->SetGlyph(UpFolderGlyph(), QSize(13, 16));
  up->SetHint(
      QStringLiteral("Up one level (Backspace, Alt+Up)\nBack: Alt+Left  Forward: Alt+Right"));
  up->setAccessibleName(QStringLiteral("Up one level, pane at %1").arg(where));
  // The button inside the component is a widget of its own, so it is given the same name.
  up->Button()->setAccessibleName(up->accessibleName());
  // Every up button shares this handler and is told apart by Sender; FormCreate fills
  // ListViewOfButton, which leads from a button to its list.
  up->OnClick = [this](TObject* Sender) { PrevFolderClick(Sender); };
  auto* cb = new TVirtualExplorerCombobox(bp, QStringLiteral("CB") + rc);
  cb->SetBounds(24, 0, width - 24, 24);
  cb->SetAlign(alClient);
  cb->SetTextType(ecbtFullPath);
  cb->SetPath(QStringLiteral("CB") + rc);
  cb->setAccessibleName(QStringLiteral("Address, pane at %1").arg(where));
  cb->setAccessibleDescription(
      QStringLiteral("The folder this pane shows; type a path or choose a folder"));
  cb->SetKeyHint(
      QStringLiteral("Ctrl+L or Alt+D: type a path  Esc: back to the list\n"
                     "Ctrl+1 to Ctrl+6, F6: another pane"));

  auto* lv = new TVirtualExplorerListviewEx(hp, QStringLiteral("LV") + rc);
  lv->SetBounds(0, 24, width, height - 24);
  lv->SetAlign(alClient);
  lv->setAccessibleName(QStringLiteral("Files, pane at %1").arg(where));
  lv->setAccessibleDescription(QStringLiteral("The items of the folder this pane shows"));
  // Inactive while the options below are set. RefreshTimerTimer activates the list once the window
  // is up.
  lv->SetActive(false);
  lv->SetRootFolder(rfDesktop);
  // A starting value only: the first timer tick sets vsxList before the saved settings are loaded.
  lv->SetViewStyle(vsxReport);
  lv->SetColumnDetails(cdShellColumns);
  lv->SetFileObjects({foFolders, foNonFolders, foHidden});
  lv->SetFileSizeFormat(fsfExplorer);
  lv->SetFileSort(fsFileType);
  lv->SetDefaultNodeHeight(17);
  lv->SetIndent(0);
  lv->SetDragSize(150, 250);
  lv->SetHintMode(hmHint);
  lv->setFocusPolicy(Qt::StrongFocus);
  lv->Header()->SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs, hoVisible});
  lv->Header()->SetAutoSizeIndex(-1);
  TVETTreeOptions* o = lv->TreeOptions();
  o->SetAutoOptions({toAutoScroll});
  o->SetMiscOptions({toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick});
  o->SetPaintOptions({toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
  o->SetSelectionOptions({toMultiSelect, toRightClickSelect, toSiblingSelectConstraint});
  o->SetVETFolderOptions({toHideRootFolder});
  // Not the final set. The first timer tick adds toContextMenus and toShellHints and takes
  // toShellColumnMenu out, so a change to these three belongs there.
  o->SetVETShellOptions({toRightAlignSizeColumn, toDragDrop, toShellColumnMenu});
  o->SetVETSyncOptions({toCollapseTargetFirst, toExpandTarget, toSelectTarget});
  o->SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut,
                        toBrowseExecuteZipFolder, toChangeNotifierThread, toExecuteOnDblClk});
  o->SetVETImageOptions({toImages, toThreadedImages, toMarkCutAndCopy});
  lv->SetColumnMenuItemCount(8);
  // The same file name is given to every pane.
  lv->ThumbsOptions()->SetCacheFileName(QStringLiteral("Thumbnails.Cache"));
  // List and address box are tied in both directions, so both calls are needed. The first timer
  // tick repeats them before it activates the pair.
  lv->SetExplorerComboBox(cb);
  cb->SetVirtualExplorerTree(lv);
  if (p.Row == 1 && p.Column == 1) {
    lv->OnIncrementalSearch = [this](TObject* Sender, PVirtualNode Node, const QString& Text,
                                     int& Result) {
      ListviewIncrementalSearch(Sender, Node, Text, Result);
    };
  }

  // The members are set only now, so code called from further up must use the locals and not
  // this->*p.LV or its neighbours.
  this->*p.BP = bp;
  this->*p.PD = pd;
  this->*p.UP = up;
  this->*p.CB = cb;
  this->*p.LV = lv;
}

// Items appear in the order they are created here, so moving a line moves the entry. A caption of
// "-" makes a separator.
void TMain::CreateMenu() {
  PopupMenu = new TPopupMenu(this, QStringLiteral("PopupMenu"));
  PopupMenu->OnPopup = [this](TObject* Sender) { PopupMenuPopup(Sender); };

  // One item: its name, caption, parent, radio group (-1: not a radio item)
  // and handler.
  auto item = [this](TMenuItem* parent, const char* name, const char* caption, int group,
                     void (TMain::*handler)(TObject*)) {
    // The form is the owner of each item; the parent passed in only decides which menu shows it.
    auto* mi = new TMenuItem(this, QString::fromLatin1(name));
    // Captions are read as UTF-8 because some contain "…"; the names are plain Latin letters and
    // digits.
    mi->SetCaption(QString::fromUtf8(caption));
    // Radio items exclude each other only among siblings with the same group number, which is why
    // 0 can serve in several submenus at once.
    if (group >= 0) {
      mi->SetRadioItem(true);
      mi->SetAutoCheck(true);
      mi->SetGroupIndex(group);
    }
    // With a null handler OnClick stays unset, as for separators and items that only open a
    // submenu.
    if (handler) mi->OnClick = [this, handler](TObject* Sender) { (this->*handler)(Sender); };
    parent->Add(mi);
    return mi;
  };
  TMenuItem* root = PopupMenu->Items();
  // Created without entries: the NewMenu component puts them in and takes them out again, so it
  // must be deleted while this item still exists.
  MINew = item(root, "MINew", "New", -1, nullptr);
  N1 = item(root, "N1", "-", -1, nullptr);
  MIPaste = item(root, "MIPaste", "Paste", -1, &TMain::MIPasteClick);
  PasteShortcut1 = item(root, "PasteShortcut1", "Paste Shortcut", -1, &TMain::PasteShortcut1Click);
  N2 = item(root, "N2", "-", -1, nullptr);
  MIPaneStyle = item(root, "MIPaneStyle", "Pane Style", -1, nullptr);
  MILargeIcons = item(MIPaneStyle, "MILargeIcons", "Large Icons", 0, &TMain::MILargeIconsClick);
  MISmallIcons = item(MIPaneStyle, "MISmallIcons", "Small Icons", 0, &TMain::MISmallIconsClick);
  MIList = item(MIPaneStyle, "MIList", "List", 0, &TMain::MIListClick);
  MIDetails = item(MIPaneStyle, "MIDetails", "Details", 0, &TMain::MIDetailsClick);
  MIThumbnails = item(MIPaneStyle, "MIThumbnails", "Thumbnails", 0, &TMain::MIThumbnailsClick);
  ArrangeBy1 = item(root, "ArrangeBy1", "Arrange By", -1, nullptr);
  MISortByName = item(ArrangeBy1, "MISortByName", "Name", 0, &TMain::MISortByNameClick);
  MISortByType = item(ArrangeBy1, "MISortByType", "Type", 0, &TMain::MISortByTypeClick);
  MISortBySize = item(ArrangeBy1, "MISortBySize", "Size", 0, &TMain::MISortBySizeClick);
  MISortByDateModified = item(ArrangeBy1, "MISortByDateModified", "Date Modified", 0,
                              &TMain::MISortByDateModifiedClick);
  N4 = item(ArrangeBy1, "N4", "-", -1, nullptr);
  // Group 1 keeps the direction apart from the sort key in group 0: choosing Size leaves
  // Descending checked.
  MISortAscending =
      item(ArrangeBy1, "MISortAscending", "Ascending", 1, &TMain::MISortAscendingClick);
  MISortDescending =
      item(ArrangeBy1, "MISortDescending", "Descending", 1, &TMain::MISortDescendingClick);
  N6 = item(root, "N6", "-", -1, nullptr);
  MIConfiguration = item(root, "MIConfiguration", "Configuration", -1, nullptr);
  MILayout = item(MIConfiguration, "MILayout", "Layout", -1, nullptr);
  N1x1 = item(MILayout, "N1x1", "1x1", 0, &TMain::N1x1Click);
  N1x2 = item(MILayout, "N1x2", "1x2", 0, &TMain::N1x2Click);
  N1x3 = item(MILayout, "N1x3", "1x3", 0, &TMain::N1x3Click);
  N2x2 = item(MILayout, "N2x2", "2x2", 0, &TMain::N2x2Click);
  N2x3 = item(MILayout, "N2x3", "2x3", 0, &TMain::N2x3Click);
  N5 = item(MILayout, "N5", "-", -1, nullptr);
  MIAutosize = item(MILayout, "MIAutosize", "Autosize", -1, &TMain::MIAutosizeClick);
  MITextSize = item(MIConfiguration, "MITextSize", "Text Size", -1, nullptr);
  MITextSizeSmall = item(MITextSize, "MITextSizeSmall", "Small", 0, &TMain::MITextSizeSmallClick);
  MITextSizeMedium =
      item(MITextSize, "MITextSizeMedium", "Medium", 0, &TMain::MITextSizeMediumClick);
  MITextSizeLarge = item(MITextSize, "MITextSizeLarge", "Large", 0, &TMain::MITextSizeLargeClick);
  N3 = item(root, "N3", "-", -1, nullptr);
  MIRefresh = item(root, "MIRefresh", "Refresh", -1, &TMain::MIRefreshClick);

  // After the composition's own items: the panes working together, the
  // workspaces and the keys. They act on the pane the menu opened over (the
  // active pane) and its target pane.
  auto command = [this, &item](TMenuItem* parent, const char* name, const char* caption,
                               std::function<void()> fn) {
    // item is captured by reference, which holds only while CreateMenu runs, so command must not
    // be stored. The click handler below owns its function and does not refer to item.
    TMenuItem* mi = item(parent, name, caption, -1, nullptr);
    mi->OnClick = [fn = std::move(fn)](TObject*) { fn(); };
    return mi;
  };
  N7 = item(root, "N7", "-", -1, nullptr);
  MIPanes = item(root, "MIPanes", "Panes", -1, nullptr);
  MICopyToTarget =
      command(MIPanes, "MICopyToTarget", "Copy to Target Pane", [this] { CopyToTarget(); });
  MIMoveToTarget =
      command(MIPanes, "MIMoveToTarget", "Move to Target Pane", [this] { MoveToTarget(); });
  MICopyToPane =
      command(MIPanes, "MICopyToPane", "Copy to Pane…", [this] { ChoosePaneFor(false); });
  N8 = item(MIPanes, "N8", "-", -1, nullptr);
  MICompare = command(MIPanes, "MICompare", "Compare with Target Pane",
                      [this] { CompareWithTarget(false); });
  // The same comparison as the item above; the flag alone asks for contents and sub-folders.
  MICompareContents = command(MIPanes, "MICompareContents", "Compare Contents and Sub-folders",
                              [this] { CompareWithTarget(true); });
  MISelectMarked =
      command(MIPanes, "MISelectMarked", "Select Marked Items", [this] { SelectMarkedItems(); });
  MIClearMarks = command(MIPanes, "MIClearMarks", "Clear Marks", [this] { ClearCompareMarks(); });
  MISynchronise =
      command(MIPanes, "MISynchronise", "Synchronise…", [this] { SynchroniseWithTarget(); });
  N9 = item(MIPanes, "N9", "-", -1, nullptr);
  MILinkPanes =
      command(MIPanes, "MILinkPanes", "Link with Target Pane", [this] { ToggleLinkWithTarget(); });
  MISwapPanes =
      command(MIPanes, "MISwapPanes", "Swap with Target Pane", [this] { SwapWithTarget(); });
  MISameFolder = command(MIPanes, "MISameFolder", "Same Folder in Target Pane",
                         [this] { SameFolderInTarget(); });
  N10 = item(MIPanes, "N10", "-", -1, nullptr);
  MINewTab = command(MIPanes, "MINewTab", "New Tab", [this] {
    // Tested at the click, not when the menu is built: CurrentListView is null after construction,
    // and the click then does nothing.
    if (CurrentListView) NewTab(CurrentListView);
  });
  MICloseTab = command(MIPanes, "MICloseTab", "Close Tab", [this] {
    if (CurrentListView) CloseTab(CurrentListView, CurrentTab(CurrentListView));
  });
  MIWorkspaces = item(root, "MIWorkspaces", "Workspaces", -1, nullptr);
  // Goes into the Configuration submenu although it is created late, so it stands there after
  // Layout and Text Size.
  MIKeys = command(MIConfiguration, "MIKeys", "Keys…", [this] { ShowKeysWindow(); });
  N11 = item(root, "N11", "-", -1, nullptr);
  MIFilter = command(root, "MIFilter", "Filter…", [this] {
    if (CurrentListView) CurrentListView->ShowFilter();
  });
  MISearch = command(root, "MISearch", "Search…", [this] {
    if (CurrentListView) CurrentListView->ShowSearch();
  });
  // Left to the end, when MIWorkspaces and the other items exist.
  RebuildWorkspaceMenu();
}
