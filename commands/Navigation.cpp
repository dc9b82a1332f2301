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

void TMain::ListviewRootChanging(TObject* Sender, TRootFolder /*NewValue*/,
                                 const TNamespace& /*CurrentNamespace*/,
                                 const TNamespace* Namespace, bool& /*Allow*/) {
  if (!Namespace) return;
  auto* control = qobject_cast<QObject*>(Sender);
  const QString path = Namespace->GetNameForParsing();
  if (DirExistsW(path)) {
    // The raw bytes keep a folder whose name is not valid UTF-8 watchable.
    if (Namespace->IsFileSystem())
      ChangeNotifier()->NotifyWatchFolderRaw(control, Namespace->RawPath());
    else
      ChangeNotifier()->NotifyWatchFolder(control, path);
  } else {
    ChangeNotifier()->NotifyWatchFolder(control, QString());
  }
}

void TMain::ListviewIncrementalSearch(TObject* Sender, PVirtualNode Node,
                                      const QString& SearchText, int& Result) {
  auto* L = qobject_cast<TVirtualExplorerListviewEx*>(Sender);
  TNamespace NS;
  if (!L || !L->ValidateNamespace(Node, NS)) return;
  QString name = NS.GetNameInFolder();
  if (name.size() > SearchText.size()) name.truncate(SearchText.size());
  Result = QString::compare(SearchText, name, Qt::CaseInsensitive);
}
