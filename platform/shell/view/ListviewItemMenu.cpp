// The menu of an item (or of the selected items) of a pane: open, open
// with, the clipboard, links, rename, trash, delete, undo and redo, the
// path and the properties. It acts on the selection; an item right-clicked
// outside the selection becomes the selection first, as in every file
// manager. The pane's commands do the work. And the pane's dialogs: its
// Yes/No questions and the properties window.
#include <QIcon>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>
#include <functional>

#include "platform/shell/core/Applications.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/locations/Places.h"
#include "platform/shell/view/BatchRenameDialog.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/MountPasswordDialog.h"
#include "platform/shell/view/OpenWithDialog.h"
#include "platform/shell/view/PropertiesDialog.h"
#include "platform/vcl/Application.h"

namespace {

// QMenu draws what follows the tab in its shortcut column, so the keys line up at the right. With
// empty keys the tab is left out as well.
QAction* AddAction(QMenu* menu, const QString& text, const QString& name, const QString& keys,
                   bool enabled) {
  // The keys are shown, not bound: the pane handles them itself.
  QAction* a = menu->addAction(keys.isEmpty() ? text : text + u'\t' + keys);
  // The object name is not translated, so an entry can be found by it in any language, while its
  // text changes.
  a->setObjectName(name);
  a->setEnabled(enabled);
  return a;
}

}  // namespace

// Reads the state of the selection and the clipboard once, builds a new menu from it and returns
// as soon as the menu is up. The handlers run later, so they capture by value and call the pane or
// its commands at that time.
void TVirtualExplorerListviewEx::ItemMenu(const QModelIndex& hit, const QPoint& globalPos) {
  // The menu does not block, so rows can move or vanish while it is open. A persistent index
  // follows its row and turns invalid when the row is removed; handlers that use the item test for
  // that.
  const QPersistentModelIndex item(hit.siblingAtColumn(0));
  if (!selection_->isSelected(item))
    selection_->setCurrentIndex(item,
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Counted after the selection has been settled: a right click outside five selected items gives
  // 1 here, one on any of the five gives 5.
  const int count = int(selection_->selectedRows(0).size());
  const bool files = !commands_->SelectedFilePaths().isEmpty();
  const bool movable = commands_->CanMoveSelection();
  const TNamespace itemNs = model_->ItemNamespace(item);
  // Stands for exactly one selected folder with a path in the file system. Paste Into Folder and
  // Open Terminal Here need such a path to work on.
  const bool folderItem =
      count == 1 && item.data(FolderModel::IsFolderRole).toBool() && itemNs.IsFileSystem();
  // Judged by the clicked item alone, also when several are selected; the applications offered
  // below are those for its type.
  const bool isFile = itemNs.IsFileSystem() && !item.data(FolderModel::IsFolderRole).toBool();

  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ItemMenu"));
  // The menu lives on the heap and frees itself on closing, and the actions it owns go with it.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Each entry runs in a handler: a failure is shown, the program goes on.
  auto on = [this](QAction* a, std::function<void()> fn) {
    // With the pane as the context object, Qt drops the connection when the pane is destroyed, so
    // no handler runs on a pane that is gone.
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { RunHandler(fn); });
  };

  QAction* open = AddAction(menu, tr("&Open"), QStringLiteral("Open"), {}, true);
  // The selection may have changed since the right click. An item still in it opens together with
  // the rest, one that has left it opens alone.
  on(open, [this, item] {
    if (!item.isValid()) return;
    if (selection_->isSelected(item))
      commands_->OpenSelection();
    else
      commands_->Open(item);
  });
  menu->setDefaultAction(open);

  if (isFile) {
    QMenu* with = menu->addMenu(tr("Open &With"));
    with->menuAction()->setObjectName(QStringLiteral("OpenWith"));
    with->setObjectName(QStringLiteral("OpenWithMenu"));
    // The list is local and gone by the time an entry is chosen, so each handler below copies the
    // id of its application and does not refer to the list.
    const QList<TApplicationInfo> apps =
        ApplicationsForType(item.data(FolderModel::MimeTypeRole).toString());
    for (const TApplicationInfo& app : apps) {
      QAction* a = with->addAction(QIcon::fromTheme(app.iconName), app.name);
      a->setObjectName(app.id);
      on(a, [this, id = app.id] { commands_->OpenSelectionWith(id); });
    }
    if (apps.isEmpty())
      with->addAction(tr("No application is registered for this type"))->setEnabled(false);
    with->addSeparator();
    // Added whether or not an application was found, so a type without any still leads to the
    // dialog.
    QAction* other = with->addAction(tr("&Other Application…"));
    other->setObjectName(QStringLiteral("OtherApplication"));
    on(other, [this, item] { ChooseApplication(item); });
  }

  menu->addSeparator();
  on(AddAction(menu, tr("Cu&t"), QStringLiteral("Cut"), KeysShown("Cut", tr("Ctrl+X")), movable),
     [this] { commands_->CopyToClipboard(true); });
  on(AddAction(menu, tr("&Copy"), QStringLiteral("Copy"), KeysShown("Copy", tr("Ctrl+C")), movable),
     [this] { commands_->CopyToClipboard(false); });
  // Offered for a single folder only, as there must be one target. The handler looks up the path
  // when the entry is chosen, and does nothing if the row has gone.
  if (folderItem) {
    on(AddAction(menu, tr("&Paste Into Folder"), QStringLiteral("Paste"), {},
                 PaneCommands::ClipboardHasFiles()),
       [this, item] {
         if (item.isValid()) commands_->PasteInto(model_->ItemNamespace(item).RawPath());
       });
  }

  menu->addSeparator();
  on(AddAction(menu, tr("Create &Link"), QStringLiteral("CreateLink"), {}, movable),
     [this] { commands_->CreateLinks(); });
  // These are the conditions EditNode needs, plus a single item: the option toEditable and the
  // model's flag for this row. EditNode tests both again, since F2 reaches it without this menu.
  const bool renamable = count == 1 && treeOptions_.MiscOptions().Contains(toEditable) &&
                         (model_->flags(item) & Qt::ItemIsEditable);
  // Several items go to the dialog that renames them together, one is edited in place. Only one of
  // the two entries is ever in the menu.
  if (count > 1) {
    on(AddAction(menu, tr("Rena&me…"), QStringLiteral("BatchRename"),
                 KeysShown("RenameSeveral", tr("Shift+F2")), movable),
       [this] { ShowBatchRename(); });
  } else {
    on(AddAction(menu, tr("Rena&me"), QStringLiteral("Rename"), KeysShown("Rename", tr("F2")),
                 renamable),
       [this, item] { EditNode(PVirtualNode(item), -1); });
  }
  // Both branches have an entry with the object name Delete, but only one branch is built, so the
  // name stays unique within a menu.
  if (commands_->ShowsTrash()) {
    // What is in the trash goes back where it came from, or for good.
    on(AddAction(menu, tr("&Restore"), QStringLiteral("Restore"), {}, count > 0),
       [this] { commands_->RestoreFromTrash(); });
    on(AddAction(menu, tr("&Delete for Good"), QStringLiteral("Delete"), tr("Del"), count > 0),
       [this] { commands_->DeleteFromTrash(); });
    on(AddAction(menu, tr("&Empty Trash"), QStringLiteral("EmptyTrash"), {}, true),
       [this] { commands_->EmptyTrash(); });
  } else {
    on(AddAction(menu, tr("Move to T&rash"), QStringLiteral("Trash"), KeysShown("Trash", tr("Del")),
                 movable),
       [this] { commands_->Trash(); });
    on(AddAction(menu, tr("&Delete"), QStringLiteral("Delete"),
                 KeysShown("Delete", tr("Shift+Del")), movable),
       [this] { commands_->Delete(); });
  }
  // Wider than folderItem: a location counts here too, though it need not be in the file system.
  if (count == 1 && item.data(FolderModel::IsFolderRole).toBool() &&
      (itemNs.IsFileSystem() || itemNs.IsLocation()) && !commands_->ShowsTrash()) {
    // Read once and captured, so the handler does what the entry's text promised even if the
    // bookmarks change while the menu is open.
    const bool marked = Places::Instance().IsBookmarked(itemNs);
    on(AddAction(menu, marked ? tr("Remove from &Bookmarks") : tr("Add to &Bookmarks"),
                 QStringLiteral("Bookmark"), {}, true),
       [this, itemNs, marked] {
         // Handed to Places as a callback for the outcome; an empty string shows nothing.
         const auto said = [this](const QString& error) {
           if (!error.isEmpty()) ShowMessage(error, true);
         };
         if (marked)
           Places::Instance().RemoveBookmark(itemNs, said);
         else
           Places::Instance().AddBookmark(itemNs, said);
       });
  }

  if (commands_->CanCompress() && !commands_->ShowsTrash())
    on(AddAction(menu, tr("Com&press…"), QStringLiteral("Compress"), {}, true), [this] {
      // The ending chooses the kind: .zip unless the person writes another.
      bool ok = false;
      // The suggested name is decoded for the input field, and what is typed is encoded again for
      // the command. getText blocks until the person answers, and ok stays false on Cancel.
      const QString name = QInputDialog::getText(
          this, tr("Compress"), tr("Archive name (.zip, .tar.gz, .tar.xz, .tar.bz2, .tar):"),
          QLineEdit::Normal, DecodeFileName(commands_->SuggestedArchiveName(".zip")), &ok);
      // A name of blanks counts as no name. Otherwise the blanks at both ends are cut, so " a.zip
      // " becomes "a.zip".
      if (ok && !name.trimmed().isEmpty()) commands_->Compress(EncodeFileName(name.trimmed()));
    });
  if (commands_->CanExtract())
    on(AddAction(menu, tr("E&xtract Here"), QStringLiteral("ExtractHere"), {}, true),
       [this] { commands_->ExtractHere(); });

  menu->addSeparator();
  // Named by what they take back or do again, so that no one undoes blind.
  on(AddAction(menu, commands_->UndoText(), QStringLiteral("Undo"), KeysShown("Undo", tr("Ctrl+Z")),
               commands_->CanUndo()),
     [this] { commands_->Undo(); });
  on(AddAction(menu, commands_->RedoText(), QStringLiteral("Redo"),
               KeysShown("Redo", tr("Ctrl+Shift+Z")), commands_->CanRedo()),
     [this] { commands_->Redo(); });

  // Unlike folderItem this allows several selected items, and looks only at the clicked one. It
  // also needs the pane to show a directory: the raw directory must not be empty.
  const bool folderSelected = !model_->RawDirectory().isEmpty() &&
                              item.data(FolderModel::IsFolderRole).toBool() &&
                              itemNs.IsFileSystem();
  // Either entry may be missing, so the separator is added only when at least one of them follows.
  if (folderSelected || folderItem) menu->addSeparator();
  if (folderSelected)
    on(AddAction(menu, tr("Calculate &Sizes"), QStringLiteral("CalculateSizes"),
                 KeysShown("CalculateSizes", tr("Alt+Shift+Enter")), true),
       [this] { commands_->CalculateSizes(); });
  if (folderItem)
    on(AddAction(menu, tr("Open &Terminal Here"), QStringLiteral("TerminalHere"), {}, true),
       [this, item] {
         if (item.isValid()) commands_->OpenTerminal(model_->ItemNamespace(item).RawPath());
       });

  AddPaneMenus(menu, movable, folderItem, itemNs);

  menu->addSeparator();
  // Enabled when the selection has at least one file path, as is Properties below.
  on(AddAction(menu, tr("Copy P&ath"), QStringLiteral("CopyPath"), {}, files),
     [this] { commands_->CopyPathToClipboard(); });
  menu->addSeparator();
  on(AddAction(menu, tr("Propert&ies"), QStringLiteral("Properties"),
               KeysShown("Properties", tr("Alt+Enter")), files),
     [this] { ShowProperties(); });
  // popup returns at once, unlike exec. That is why the menu deletes itself and the handlers hold
  // copies.
  menu->popup(globalPos);
}

// ---- dialogs

bool TVirtualExplorerListviewEx::Confirm(const QString& title, const QString& question) {
  // A handler set in OnConfirm answers in place of the message box; it gets the question but not
  // the title.
  if (OnConfirm) return OnConfirm(question);
  // No is the default button, and Esc means No too, so a hasty Enter does not agree to anything.
  // Only Yes gives true.
  return QMessageBox::question(this, title, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// Asks the handler in OnMountPassword if one is set, else the dialog with the pane as its parent.
// The reply is passed on unchanged.
MountPasswordReply TVirtualExplorerListviewEx::AskMountPassword(
    const MountPasswordRequest& request) {
  if (OnMountPassword) return OnMountPassword(request);
  return TMountPasswordDialog::Ask(request, this);
}

// Works as AskMountPassword does: the number comes straight from the handler or the dialog, with
// no check against the length of the choices.
int TVirtualExplorerListviewEx::AskMountChoice(const QString& message, const QStringList& choices) {
  if (OnMountChoice) return OnMountChoice(message, choices);
  return TMountPasswordDialog::AskChoice(message, choices, this);
}

// Copies what the window needs out of the model into plain items, so those items hold no model
// index that could go stale. Selected items outside the file system are skipped, and with none
// left no window opens.
void TVirtualExplorerListviewEx::ShowProperties() {
  QList<TPropertiesItem> items;
  // The column is looked up by its caption, so its place may vary. Without such a column indexOf
  // gives -1 and the type name is not filled in.
  const int typeColumn = model_->ColumnCaptions().indexOf(QStringLiteral("Type"));
  for (const QModelIndex& i : selection_->selectedRows(0)) {
    const TNamespace ns = model_->ItemNamespace(i);
    if (!ns.IsFileSystem()) continue;
    TPropertiesItem item;
    item.rawPath = ns.RawPath();
    item.name = i.data(Qt::DisplayRole).toString();
    if (typeColumn >= 0) item.typeName = i.siblingAtColumn(typeColumn).data().toString();
    item.isFolder = i.data(FolderModel::IsFolderRole).toBool();
    items.append(item);
  }
  if (items.isEmpty()) return;
  auto* dialog = new TPropertiesDialog(items, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Shown without blocking the pane: the person can go on working, and open further properties
  // windows.
  dialog->show();
}

// Collects the selected items and the names in the pane, lets the dialog make new names from them,
// and hands the result to the commands once the dialog is accepted.
void TVirtualExplorerListviewEx::ShowBatchRename() {
  if (!commands_->CanMoveSelection()) {
    // With nothing selected the key does nothing and says nothing; the message is for a selection
    // that cannot be renamed.
    if (selection_->hasSelection()) ShowMessage(tr("These items cannot be renamed."), false);
    return;
  }
  // In the order the pane shows them: the counter counts down the list.
  QModelIndexList rows = selection_->selectedRows(0);
  // The selection model promises no row order. Selecting row 7 and then row 2 may give 7, 2;
  // sorted they are numbered as 2, 7.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QList<BatchRenameItem> items;
  for (const QModelIndex& i : rows)
    items.append({model_->ItemRawName(i), i.data(FolderModel::IsFolderRole).toBool(),
                  i.data(FolderModel::ModifiedRole).toDateTime()});
  // Holds the raw name of each row in the model, the selected ones included, not the text shown.
  QSet<QByteArray> names;
  for (int row = 0; row < model_->rowCount(); ++row)
    names.insert(model_->ItemRawName(model_->index(row, 0)));
  // Both collections are moved into the dialog and must not be used after this line.
  auto* dialog = new TBatchRenameDialog(std::move(items), std::move(names), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A copy from the time of opening, compared with the pane's directory again on acceptance.
  const QByteArray dir = model_->RawDirectory();
  connect(dialog, &QDialog::accepted, this, [this, dialog, dir] {
    RunHandler([&] {
      // The pane may show another folder by now: the names were made for this one.
      if (model_->RawDirectory() == dir) commands_->BatchRename(dialog->Renames(dir));
    });
  });
  // open returns at once, so the result can only be taken in the accepted handler. The dialog
  // still exists there, since deletion on close waits for the event loop.
  dialog->open();
}

// Can run well after the right click, so the item may be gone by now; then no dialog opens.
void TVirtualExplorerListviewEx::ChooseApplication(const QPersistentModelIndex& item) {
  if (!item.isValid()) return;
  // Read before the dialog opens and captured by the handler, as the row may be removed while the
  // person chooses.
  const QString mime = item.data(FolderModel::MimeTypeRole).toString();
  const int count = int(selection_->selectedRows(0).size());
  // Three selected items read "3 items", a single one is shown by its name in quotes.
  const QString what =
      count > 1 ? tr("%1 items").arg(count) : u'“' + VisibleName(item.data().toString()) + u'”';
  auto* dialog = new TOpenWithDialog(what, commands_->TypeNameOf(item), AllApplications(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Acts on whatever is selected at acceptance, with the type of the item the dialog was opened
  // for.
  connect(dialog, &QDialog::accepted, this, [this, dialog, mime] {
    RunHandler([&] {
      commands_->OpenSelectionWithChosen(dialog->ApplicationId(), dialog->Command(), mime,
                                         dialog->AsDefault());
    });
  });
  dialog->open();
}
