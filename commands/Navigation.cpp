// The up buttons, the folder change handler of every pane, and the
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
  // would stat a user's path on the GUI thread. The pane's controller points
  // its watch at the folder it actually shows.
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
