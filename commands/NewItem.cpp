// New items from the context menu and the wait for their rename.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/os/Atoms.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/view/NewMenu.h"

namespace {
// The pane lists a new item once the change notifier's batch for it has
// been applied; the wait looks this many times, one EditTimer interval apart.
constexpr int kMostSearches = 20;
}  // namespace

void TMain::NewMenuCreateNewFile(TObject*, const TVirtualShellNewItem*, QByteArray& Path,
                                 QByteArray&, bool& Allow) {
  // The folder's raw bytes: a name that is not valid UTF-8 stays exact.
  const TNamespace folder = CurrentListView->RootFolderNamespace();
  Path = folder.IsFileSystem() ? folder.RawPath()
         : folder.IsDesktop()  ? DesktopDirectoryRaw()
                               : QByteArray();
  if (Path.isEmpty()) {
    CurrentListView->ShowMessage(tr("Nothing can be created in “%1”: it is not a folder on disk.")
                                     .arg(folder.GetNameInFolder()),
                                 true);
    Allow = false;
    return;
  }
  Allow = true;
  // The creation waits its turn on the file-operation queue, perhaps behind
  // a long copy, and the context menu stays usable meanwhile (the New menu
  // made anew by it still reports this creation). The wait for the item
  // looks in the pane it was made for.
  newItemPane_ = CurrentListView;
}

void TMain::NewMenuAfterFileCreate(TObject*, const TVirtualShellNewItem*, const QString& FileName) {
  // The table keeps one atom per path the window waits for: the previous
  // path's reference goes, so the table does not fill up over a long session.
  const ATOM previous = NewItemAtom;
  NewItemAtom = AddAtomW(FileName);
  if (previous) DeleteAtom(previous);
  if (newItemPane_) CurrentListView = newItemPane_;
  ClearPopupMenus();
  EditTimer->SetTag(0);
  EditTimer->SetEnabled(true);
}

void TMain::NewMenuCreateEnded(TObject*, const TVirtualShellNewItem*, const QString& Message) {
  RestorePopupMenus();
  if (!Message.isEmpty() && CurrentListView) CurrentListView->ShowMessage(Message, true);
}

void TMain::EditTimerTimer(TObject*) {
  EditTimer->SetEnabled(false);
  // The whole name, however long: a path may be far longer than 260 characters.
  const QString name = GetAtomName(NewItemAtom);
  // The new item shows even when the pane's filter would keep it out.
  if (!name.isEmpty()) CurrentListView->RevealFilteredItem(BaseName(EncodeFileName(name)));
  const PVirtualNode node = name.isEmpty() ? PVirtualNode() : CurrentListView->FindNode(name);
  if (node) {
    RestorePopupMenus();
    CurrentListView->ClearSelection();
    CurrentListView->SetSelected(node, true);
    CurrentListView->EditNode(node, -1);
    CurrentListView->EditNode(node, -1);
    return;
  }
  EditTimer->SetTag(EditTimer->Tag() + 1);
  if (EditTimer->Tag() >= kMostSearches) {
    RestorePopupMenus();
    return;
  }
  EditTimer->SetEnabled(true);
}

void TMain::ClearPopupMenus() {
  for (size_t i = 0; i < ListViews.size(); ++i) ListViews[i]->SetPopupMenu(nullptr);
}

void TMain::RestorePopupMenus() {
  for (size_t i = 0; i < ListViews.size(); ++i) ListViews[i]->SetPopupMenu(PopupMenu);
}
