// Deferred activation: the panes are wired and activated from the running
// message loop, after the window has been shown, and refreshed once more.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFiles.h"

void TMain::RefreshTimerTimer(TObject* /*Sender*/) {
  RefreshTimer->SetEnabled(false);
  const int n = ++refreshTicks_;
  if (n == 1) {
    for (size_t i = 0; i < ListViews.size(); ++i) {
      TVirtualExplorerListviewEx* L = ListViews[i];
      TVirtualExplorerCombobox* C = ComboOfListView[L];
      L->SetViewStyle(vsxList);
      L->TreeOptions()->SetVETShellOptions(L->TreeOptions()->VETShellOptions() + toContextMenus +
                                           toShellHints - toShellColumnMenu);
      L->SetPopupMenu(PopupMenu);
      L->SetExplorerComboBox(C);
      L->Font()->SetSize(9);
      L->SetShowHint(true);
      L->ThumbsOptions()->SetDetailedHints(true);
      L->ThumbsOptions()->SetHighlight(thNone);
      C->Font()->SetSize(9);
      C->SetVirtualExplorerTree(L);
      L->OnRootChanging = [this](TObject* Sender, TRootFolder NewValue,
                                 const TNamespace& CurrentNamespace, const TNamespace* Namespace,
                                 bool& Allow) {
        ListviewRootChanging(Sender, NewValue, CurrentNamespace, Namespace, Allow);
      };
      // Activating registers the pane with the change notifier: its
      // controller watches the folders it shows from then on.
      L->SetActive(true);
      C->SetActive(true);
    }
    ChangeNotifier()->RegisterKernelSpecialFolderWatch(CSIDL_DESKTOP);
    ChangeNotifier()->RegisterKernelSpecialFolderWatch(CSIDL_PERSONAL);
    ChangeNotifier()->RegisterKernelSpecialFolderWatch(CSIDL_COMMON_DOCUMENTS);
    // A damaged value is reported; everything else was applied, and the
    // folders named on the command line still open.
    try {
      LoadSettings();
    } catch (...) {
      Application->HandleException();
    }
    OpenStartFolders();
    // The keys act on the first pane's items from the start; in its
    // address box a first Down would have taken the pane elsewhere.
    FocusPane(1);
    // Saves killed half-way left temporaries beside the file; a look at
    // the program's own folder, off the start's path.
    StartWorker([file = SettingsFileName()] { TIniFile::RemoveStaleTemporaries(file); });
    RefreshTimer->SetEnabled(true);
  } else if (n == 2) {
    // A pane given a folder on the command line lists that folder afresh
    // anyway; refreshing it would only clear what it says about the folder.
    for (size_t i = 0; i < ListViews.size(); ++i)
      if (!startPanes_.contains(int(i))) ListViews[i]->RefreshTree(false);
  }
}
