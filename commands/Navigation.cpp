// The up buttons, the folder watch that follows each pane, and the
// type-ahead comparison of the first pane.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/watch/ChangeNotifier.h"

void TMain::PrevFolderClick(TObject* Sender) {
  auto* button = dynamic_cast<TSpeedButton*>(Sender);
  if (ListViewOfButton.count(button) == 0) return;
  SetActivePane(ListViewOfButton[button]);
  ListViewOfButton[button]->BrowseToPrevLevel();
}

void TMain::ListviewRootChanging(TObject* /*Sender*/, TRootFolder /*NewValue*/,
                                 const TNamespace& /*CurrentNamespace*/,
                                 const TNamespace* /*Namespace*/, bool& /*Allow*/) {
  // Every change is allowed. The watch is not armed here: a change asked for
  // may still be refused or fail, and looking whether the folder exists
  // would stat a user's path on the GUI thread. It follows the folder the
  // pane actually shows (ListviewFolderChanged).
}

void TMain::ListviewFolderChanged(TVirtualExplorerListviewEx* L, const TNamespace& Folder) {
  // The watching thread arms the watch, off the GUI thread, and reports a
  // folder it cannot watch. The raw bytes keep a folder whose name is not
  // valid UTF-8 watchable. Naming the same folder again (a refresh) re-arms
  // a watch that died.
  if (Folder.IsFileSystem())
    ChangeNotifier()->NotifyWatchFolderRaw(L, Folder.RawPath());
  else
    ChangeNotifier()->NotifyWatchFolder(L, Folder.GetNameForParsing());
}

void TMain::ListviewIncrementalSearch(TObject* Sender, PVirtualNode Node, const QString& SearchText,
                                      int& Result) {
  auto* L = qobject_cast<TVirtualExplorerListviewEx*>(Sender);
  TNamespace NS;
  if (!L || !L->ValidateNamespace(Node, NS)) return;
  QString name = NS.GetNameInFolder();
  if (name.size() > SearchText.size()) name.truncate(SearchText.size());
  Result = QString::compare(SearchText, name, Qt::CaseInsensitive);
}
