#pragma once
// TMain: the main window. Six panes in a grid of two rows by three columns,
// the context menu and two timers. Member functions live in the folder of
// their concern: layout/, commands/, settings/; composition, life cycle, the
// pane registry and deferred activation here.
#include <QPointer>
#include <QSet>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/os/Messages.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/KeyMap.h"
#include "platform/vcl/Form.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Panel.h"
#include "platform/vcl/SpeedButton.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/Timer.h"

class TVirtualShellNewMenu;
class TVirtualShellNewItemList;
class TVirtualShellNewItem;
class TIniFile;
class TLoadErrors;
struct TPaneMembers;
class QShortcut;
class QTabBar;
class FolderCompare;
class TPaneTabBar;
struct CompareResult;
struct TWorkspace;

class TMain : public TForm {
  Q_OBJECT
 public:
  explicit TMain(QWidget* Owner);
  ~TMain() override;

  // Components, named as in the window's design.
  TPanel *VP01, *VP02;
  TSplitter* VS01;
  TPanel *HP11, *HP12, *HP13, *HP21, *HP22, *HP23;
  TSplitter *HS11, *HS12, *HS21, *HS22;
  TPanel *BP11, *BP12, *BP13, *BP21, *BP22, *BP23;
  TPanel *PD11, *PD12, *PD13, *PD21, *PD22, *PD23;
  TSpeedButton *UP11, *UP12, *UP13, *UP21, *UP22, *UP23;
  TVirtualExplorerCombobox *CB11, *CB12, *CB13, *CB21, *CB22, *CB23;
  TVirtualExplorerListviewEx *LV11, *LV12, *LV13, *LV21, *LV22, *LV23;
  TPopupMenu* PopupMenu;
  TMenuItem *MINew, *N1, *MIPaste, *PasteShortcut1, *N2, *MIPaneStyle, *MILargeIcons, *MISmallIcons,
      *MIList, *MIDetails, *MIThumbnails, *ArrangeBy1, *MISortByName, *MISortByType, *MISortBySize,
      *MISortByDateModified, *N4, *MISortAscending, *MISortDescending, *N6, *MIConfiguration,
      *MILayout, *N1x1, *N1x2, *N1x3, *N2x2, *N2x3, *N5, *MIAutosize, *MITextSize, *MITextSizeSmall,
      *MITextSizeMedium, *MITextSizeLarge, *N3, *MIRefresh;
  // Items after the composition's own: the panes working together, the
  // workspaces, and the keys.
  TMenuItem *N7, *MIPanes, *MICopyToTarget, *MIMoveToTarget, *MICopyToPane, *N8, *MICompare,
      *MICompareContents, *MISelectMarked, *MIClearMarks, *MISynchronise, *N9, *MILinkPanes,
      *MISwapPanes, *MISameFolder, *N10, *MINewTab, *MICloseTab, *MIWorkspaces, *MIKeys;
  // Finding items: the quick filter of the pane, the search of its tree.
  TMenuItem *N11, *MIFilter, *MISearch;
  TTimer* EditTimer;
  TTimer* RefreshTimer;

  // Life cycle (mainwindow/).
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void RefreshTimerTimer(TObject* Sender);
  void Dispatch(TMessage& Message) override;

  // Layout (layout/).
  void StorePaneSizes();
  void AutosizePanes();
  void N1x1Click(TObject* Sender);
  void N1x2Click(TObject* Sender);
  void N1x3Click(TObject* Sender);
  void N2x2Click(TObject* Sender);
  void N2x3Click(TObject* Sender);
  // The preset of a stored layout number (0 1x1 ... 4 2x3); false for a
  // number that names none, which changes nothing.
  bool ApplyLayout(int layout);
  void MIAutosizeClick(TObject* Sender);
  void HPanelResize(TObject* Sender);
  // The client size the preset gives the window, from the remembered sizes
  // of the panels it shows (0 1x1 ... 4 2x3), as they are now; with
  // `remembered`, from the remembered sizes alone (the single row's too).
  QSize PresetClientSize(int preset, bool remembered = false) const;
  // Sizes the window's client area for the current layout from the
  // remembered sizes alone (after a load); nothing while maximised.
  void ResizeToPanes();

  // Commands (commands/).
  void PopupMenuPopup(TObject* Sender);
  TVirtualExplorerListviewEx* PaneAtPoint(int X, int Y);
  void MILargeIconsClick(TObject* Sender);
  void MISmallIconsClick(TObject* Sender);
  void MIListClick(TObject* Sender);
  void MIDetailsClick(TObject* Sender);
  void MIThumbnailsClick(TObject* Sender);
  void MISortByNameClick(TObject* Sender);
  void MISortByTypeClick(TObject* Sender);
  void MISortBySizeClick(TObject* Sender);
  void MISortByDateModifiedClick(TObject* Sender);
  void MISortAscendingClick(TObject* Sender);
  void MISortDescendingClick(TObject* Sender);
  void MIPasteClick(TObject* Sender);
  // Links in the pane's folder to the files on the clipboard.
  void PasteShortcut1Click(TObject* Sender);
  void MIRefreshClick(TObject* Sender);
  void MITextSizeSmallClick(TObject* Sender);
  void MITextSizeMediumClick(TObject* Sender);
  void MITextSizeLargeClick(TObject* Sender);
  void ResortListView(TVirtualExplorerListviewEx* L);
  void SortByColumnCaption(TVirtualExplorerListviewEx* L, QString Caption);
  void EditTimerTimer(TObject* Sender);
  void NewMenuCreateNewFile(TObject* Sender, const TVirtualShellNewItem* NewMenuItem,
                            QByteArray& Path, QByteArray& FileName, bool& Allow);
  void NewMenuAfterFileCreate(TObject* Sender, const TVirtualShellNewItem* NewMenuItem,
                              const QString& FileName);
  void NewMenuCreateEnded(TObject* Sender, const TVirtualShellNewItem* NewMenuItem,
                          const QString& Message);
  void ClearPopupMenus();
  void RestorePopupMenus();
  void PrevFolderClick(TObject* Sender);
  void ListviewRootChanging(TObject* Sender, TRootFolder NewValue,
                            const TNamespace& CurrentNamespace, const TNamespace* Namespace,
                            bool& Allow);
  void ListviewIncrementalSearch(TObject* Sender, PVirtualNode Node, const QString& SearchText,
                                 int& Result);

  // Settings (settings/).
  void LoadSettings();
  // Only the window's place and state from the settings file, before the
  // window is first shown: it opens as it was left, not at the default
  // size first. Its errors are LoadSettings' to report.
  void ApplySavedPlacement();
  void ApplyPlacement(const TIniFile& ini, TLoadErrors& errors);
  void SaveSettings();
  void LoadPaneSettings(TIniFile* Ini, const QString& Section, TVirtualExplorerListviewEx* L,
                        TPanel* P);
  void SavePaneSettings(TIniFile* Ini, const QString& Section, TVirtualExplorerListviewEx* L,
                        TPanel* P);
  void WMSysCommand(TMessage& Message);
  static QString BytesToHex(const uint8_t* Data, qsizetype Count);
  // The settings file; tests point it at a folder of their own.
  QString SettingsFileName() const;
  void SetSettingsFileName(const QString& fileName) { settingsFileName_ = fileName; }

  // Folders named on the command line (mainwindow/StartFolders.cpp): each
  // opens in the next shown pane once the panes are active.
  static QByteArray StartFolderPath(const QByteArray& argument, const QByteArray& workingDir);
  void SetStartFolders(const QList<QByteArray>& rawPaths);
  void OpenStartFolders();

  // The active pane (mainwindow/ActivePane.cpp): the one the keyboard and
  // the window's keys act on, marked on screen. It follows the focus, the
  // context menu and the up buttons, and stays on a shown pane.
  TVirtualExplorerListviewEx* ActivePane() const { return activePane_; }
  void SetActivePane(TVirtualExplorerListviewEx* L);
  void KeepActivePaneShown();
  // The list views of the shown panes, in reading order.
  std::vector<TVirtualExplorerListviewEx*> ShownPanes() const;

  // Keys between panes (mainwindow/PaneKeys.cpp): Ctrl+1 to Ctrl+6 focus the
  // n-th shown pane, F6 and Shift+F6 the next and previous one, Ctrl+L and
  // Alt+D the active pane's address box, Ctrl+/ the status lines, Ctrl+H and
  // Alt+. the active pane's hidden items.
  void FocusPane(int number);
  void CyclePane(int step);
  void FocusActiveAddress();
  void ToggleHiddenItems();
  bool StatusLinesShown() const { return statusLinesShown_; }
  void SetStatusLinesShown(bool shown);
  // The keys window (F1, mainwindow/KeysWindow.cpp): every command and its
  // keys; made when first asked for.
  void ShowKeysWindow();
  QWidget* KeysWindow() const;

  // ---- panes working together (mainwindow/PaneTargets.cpp)
  // The target pane: the one the user worked in before the active one,
  // where copies and moves to "the other pane" go. A shown pane other than
  // the active one; none while one pane is shown.
  TVirtualExplorerListviewEx* TargetPane() const;
  // The shown pane numbered `number` on screen (from 1), or none.
  TVirtualExplorerListviewEx* ShownPane(int number) const;
  int PaneNumber(const TVirtualExplorerListviewEx* L) const;  // 0: not shown
  // The active pane's selection into the target pane's folder.
  void CopyToTarget();
  void MoveToTarget();
  // The pane numbers shown large over the panes; a digit or a click picks
  // the pane the selection is copied (or moved) to, Esc gives up.
  void ChoosePaneFor(bool move);
  QWidget* PaneChooser() const;
  void SendToPane(int number, bool move);
  // The active and the target pane trade folders.
  void SwapWithTarget();
  // The target pane shows the active pane's folder.
  void SameFolderInTarget();
  // Shows `folder` in the pane numbered `number`.
  void OpenInPane(int number, const TNamespace& folder);

  // ---- comparing and synchronising (commands/ComparePanes.cpp)
  // Marks, in the active and the target pane at once, what differs between
  // their folders; on workers, Esc in a pane stops it.
  void CompareWithTarget(bool deep);
  FolderCompare* Comparison();
  // Selects the marked items in both panes.
  void SelectMarkedItems();
  void ClearCompareMarks();
  // The synchronisation window for the last comparison of the active and
  // the target pane (comparing them first when needed).
  void SynchroniseWithTarget();
  QWidget* SyncWindow() const;

  // ---- linked browsing (commands/LinkedBrowsing.cpp)
  // Linked panes go into the sub-folder of the same name when one of them
  // enters one, and up when it goes up.
  bool PaneLinked(const TVirtualExplorerListviewEx* L) const;
  void SetPaneLinked(TVirtualExplorerListviewEx* L, bool linked);
  // Links the active and the target pane, or unlinks the active one.
  void ToggleLinkWithTarget();

  // ---- tabs (mainwindow/PaneTabs.cpp)
  // A pane's tabs: each a state of the pane (folder, history, style, sort,
  // selection) that its one list view shows when the tab is chosen. The tab
  // bar appears with the second tab.
  int TabCount(const TVirtualExplorerListviewEx* L) const;
  int CurrentTab(const TVirtualExplorerListviewEx* L) const;
  QTabBar* TabBarOf(const TVirtualExplorerListviewEx* L) const;
  // A new tab after the current one, showing `folder` (invalid: the pane's).
  void NewTab(TVirtualExplorerListviewEx* L, const TNamespace& folder = {});
  void CloseTab(TVirtualExplorerListviewEx* L, int index);
  void SelectTab(TVirtualExplorerListviewEx* L, int index);
  void StepTab(int step);
  QString TabTitle(const TVirtualExplorerListviewEx* L, int index) const;

  // ---- workspaces (settings/Workspaces.cpp)
  // A workspace: the layout and every pane's tabs under a name, kept in the
  // settings file.
  QStringList WorkspaceNames() const;
  QString CurrentWorkspace() const { return currentWorkspace_; }
  void SaveWorkspace(const QString& name);
  // Keeps the arrangement in the workspace left, then shows `name`'s.
  bool SwitchToWorkspace(const QString& name);
  void DeleteWorkspace(const QString& name);
  // The workspace menu at the active pane.
  void ShowWorkspaceMenu();
  void AskWorkspaceName();

  // ---- keys (mainwindow/PaneKeys.cpp)
  KeyMap& Keys() { return keyMap_; }
  // The window's shortcuts made again from the keymap.
  void ApplyKeyMap();
  // Changes a command's keys; false (and `why`) when refused.
  bool SetCommandKeys(const QString& id, const QList<QKeySequence>& keys, QString* why = nullptr);
  void SetKeyPreset(const QString& preset);

  // A tab's state and a pane's tabs (mainwindow/PaneTabs.h).
  struct TTabState;
  struct TPaneTabs;

  // Read access for tests and the other concerns.
  int GetLayout() const { return Layout; }
  TVirtualExplorerListviewEx* GetCurrentListView() const { return CurrentListView; }
  int RefreshTicks() const { return refreshTicks_; }
  TVirtualShellNewMenu* GetNewMenu() const { return NewMenu; }
  TVirtualShellNewItemList* GetNewItemList() const { return NewItemList; }
  uint16_t GetNewItemAtom() const { return NewItemAtom; }

 private:
  void CreateComponents();
  void CreatePane(const TPaneMembers& pane);
  void CreateMenu();
  void SetTextSize(int points);
  void CreatePaneKeys();
  // A preset's client size step: not on a maximised window, and the title
  // bar stays reachable.
  void SizeClientForPreset(int preset, bool remembered = false);
  // A preset on a maximised window shares the screen equally.
  void ShareMaximisedWindow();
  void PaneFocusChanged(QWidget* now);

  TVirtualExplorerListviewEx* CurrentListView = nullptr;
  TVirtualShellNewMenu* NewMenu = nullptr;
  TVirtualShellNewItemList* NewItemList = nullptr;
  uint16_t NewItemAtom = 0;
  int Layout = 4;

  bool loadingSettings_ = false;  // LoadSettings is running
  int refreshTicks_ = 0;          // ticks of RefreshTimer so far; never reset
  // The pane a new item was last asked for: the wait for it looks there.
  QPointer<TVirtualExplorerListviewEx> newItemPane_;
  QList<QByteArray> startFolders_;
  QList<int> startPanes_;  // indexes in ListViews of the panes given a folder
  std::shared_ptr<JobChannel> startChannel_;
  void StartFolderChecked(int paneIndex, const QByteArray& rawPath, int kind, const QString& note);
  QString settingsFileName_;              // empty: the one the executable's place gives
  QMetaObject::Connection focusChanged_;  // the active pane follows the focus
  TVirtualExplorerListviewEx* activePane_ = nullptr;
  bool statusLinesShown_ = true;
  QPointer<QWidget> keysWindow_;

  // Panes working together.
  void WirePanesTogether();
  void PanesChanged();  // the active or the shown panes changed: the target follows
  void PaneFolderChanged(TVirtualExplorerListviewEx* L, const TNamespace& folder);
  void FollowLinkedPanes(TVirtualExplorerListviewEx* L, const TNamespace& from,
                         const TNamespace& to);
  void LinkedFolderChecked(quint64 generation, QByteArray rawPath, bool exists);
  void CompareFinished(std::shared_ptr<const CompareResult> result);
  void ShowCompareProgress(qint64 done, qint64 total, bool hashing);
  void RebuildWorkspaceMenu();
  void CaptureWorkspace(TWorkspace& w) const;
  void ApplyWorkspace(const TWorkspace& w);
  void LoadPanesTogether(TIniFile& ini);
  void SavePanesTogether(TIniFile& ini);
  void UpdateKeyHints();
  TTabState CaptureTab(TVirtualExplorerListviewEx* L) const;
  void ApplyTab(TVirtualExplorerListviewEx* L, const TTabState& tab);
  TPaneTabs& TabsOf(TVirtualExplorerListviewEx* L);
  void UpdateTabBar(TVirtualExplorerListviewEx* L);
  void DropOnTab(TVirtualExplorerListviewEx* L, int index, QDropEvent* event);

  TVirtualExplorerListviewEx* targetPane_ = nullptr;
  QPointer<QWidget> paneChooser_;
  FolderCompare* comparison_ = nullptr;  // a child
  QPointer<TVirtualExplorerListviewEx> compareLeft_, compareRight_;
  bool syncAfterCompare_ = false;
  QString compareProgressText_;
  QPointer<QWidget> syncWindow_;
  std::map<const TVirtualExplorerListviewEx*, TNamespace> shownFolder_;  // the last one each showed
  QSet<const TVirtualExplorerListviewEx*> linked_;
  // Linked panes being taken to a folder: the one asked for each, so that
  // their own change is not followed again.
  std::map<const TVirtualExplorerListviewEx*, TNamespace> following_;
  quint64 linkGeneration_ = 0;
  struct TLinkCheck {
    QPointer<TVirtualExplorerListviewEx> pane;
    TNamespace there;   // the folder the pane showed when asked
    TNamespace leader;  // the folder the leading pane left
  };
  std::map<quint64, TLinkCheck> linkChecks_;
  // Linked panes that stayed when the leading pane entered a folder they
  // lack: the folder the leader left then, which they stand for.
  std::map<const TVirtualExplorerListviewEx*, TNamespace> stayed_;
  std::shared_ptr<JobChannel> linkChannel_;
  std::map<const TVirtualExplorerListviewEx*, std::unique_ptr<TPaneTabs>> tabs_;
  bool switchingTab_ = false;
  QString currentWorkspace_;
  std::vector<std::unique_ptr<TWorkspace>> workspaces_;
  KeyMap keyMap_;
  std::vector<QShortcut*> shortcuts_;
};

// The application's main window.
extern TMain* Main;
