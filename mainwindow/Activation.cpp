// Deferred activation: the panes are wired and activated from the running
// message loop, after the window has been shown, and refreshed once more.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/watch/ChangeNotifier.h"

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
    LoadSettings();
    OpenStartFolders();
    RefreshTimer->SetEnabled(true);
  } else if (n == 2) {
    // A pane given a folder on the command line lists that folder afresh
    // anyway; refreshing it would only clear what it says about the folder.
    for (size_t i = 0; i < ListViews.size(); ++i)
      if (!startPanes_.contains(int(i))) ListViews[i]->RefreshTree(false);
  }
}
