#include "platform/shell/view/NewMenu.h"

#include <QWidget>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/NewShortcutDialog.h"
#include "platform/vcl/Application.h"

// ---- entries

TVirtualShellNewMenuItem::TVirtualShellNewMenuItem(TVirtualShellNewMenu* owner) : TMenuItem(owner) {
  if (owner) owner->entries_.emplace_back(this);
  OnClick = [this](TObject*) {
    // newMenu_ is set apart from the owner, so choosing an entry does nothing until SetNewMenu has
    // been called.
    if (newMenu_) newMenu_->Execute(this);
  };
}

TVirtualShellNewMenuItem::~TVirtualShellNewMenuItem() = default;

void TVirtualShellNewMenuItem::SetNewMenuItem(TVirtualShellNewItem* item) {
  // Setting the same template again must stop here: reset() with the pointer already held would
  // delete the template and keep a dangling pointer.
  if (item_.get() == item) return;
  if (item_) item_->SetMenuItem(nullptr);
  item_.reset(item);
  if (item_) item_->SetMenuItem(this);
}

// ---- the component

TVirtualShellNewMenu::TVirtualShellNewMenu(QObject* owner) : TPopupMenu(owner) {}

TVirtualShellNewMenu::~TVirtualShellNewMenu() {
  // The entries are ours wherever they were put: take each out of the menu
  // that holds it (which destroys it, and its template with it).
  for (auto& entry : entries_) {
    if (!entry) continue;
    if (TMenuItem* parent = entry->Parent()) {
      const int i = parent->IndexOf(entry);
      if (i >= 0) {
        parent->Delete(i);
        continue;
      }
    }
    delete entry.data();
  }
}

void TVirtualShellNewMenu::Execute(TVirtualShellNewMenuItem* entry) {
  const TVirtualShellNewItem* item = entry ? entry->NewMenuItem() : nullptr;
  if (!item) return;
  QByteArray path, fileName;
  bool allow = true;
  if (OnCreateNewFile) OnCreateNewFile(this, item, path, fileName, allow);
  if (!allow) return;
  if (path.isEmpty()) {
    // Nowhere to create: the handler refused without saying so.
    Ended(item, {});
    return;
  }
  NewItemDetails details;
  details.name = fileName.isEmpty()
                     ? EncodeFileName(QStringLiteral("New ") + item->Caption() + item->Extension())
                     : fileName;
  switch (item->NewShellKind()) {
    case nmk_Folder:
      details.kind = NewItemKind::Folder;
      if (fileName.isEmpty())
        details.name = EncodeFileName(QStringLiteral("New ") + item->Caption());
      break;
    case nmk_Null:
      details.kind = NewItemKind::EmptyFile;
      break;
    case nmk_FileName:
      details.kind = NewItemKind::CopyOf;
      details.templatePath = item->FileName();
      break;
    case nmk_Data:
      details.kind = NewItemKind::Data;
      details.data = item->Data();
      break;
    case nmk_Shortcut:
      AskForShortcut(path, item);
      return;
    case nmk_Command:
    case nmk_Unknown:
      Ended(item, tr("“%1” cannot be created here.").arg(item->Caption()));
      return;
  }
  Start(path, details, item);
}

void TVirtualShellNewMenu::Start(const QByteArray& folder, const NewItemDetails& details,
                                 const TVirtualShellNewItem* item) {
  FileOperations* operations = ProgramFileOperations();
  ++busy_;
  // The report goes to the window's handlers even when this component is
  // made anew (each opening of the context menu does) while the creation
  // waits its turn: the handlers are taken along, and the window (the
  // owner) receives the result.
  QObject* receiver = parent() ? parent() : this;
  const QPointer<TVirtualShellNewMenu> self(this);
  const QPointer<const TVirtualShellNewItem> entry(item);
  const bool isLink = details.kind == NewItemKind::Link;
  auto connection = std::make_shared<QMetaObject::Connection>();
  auto id = std::make_shared<quint64>(0);
  *connection =
      connect(operations, &FileOperations::finished, receiver,
              [self, entry, isLink, connection, id, after = OnAfterFileCreate,
               ended = OnCreateEnded](quint64 done, const FileOpResult& result) {
                if (done != *id) return;
                QObject::disconnect(*connection);
                RunHandler([&] {
                  if (self) --self->busy_;
                  QString message;
                  if (!result.refused.isEmpty())
                    message = result.refused;
                  else if (!result.errors.isEmpty())
                    message = result.errors.first();
                  if (result.created.isEmpty() || isLink) {
                    // Nothing to wait for: a failure (said), a cancel, or a link the
                    // user named already.
                    if (ended) ended(self.data(), entry.data(), message);
                    return;
                  }
                  if (after)
                    after(self.data(), entry.data(), DecodeFileName(result.created.first()));
                });
              });
  *id = operations->NewItem(folder, details);
}

void TVirtualShellNewMenu::AskForShortcut(const QByteArray& folder,
                                          const TVirtualShellNewItem* item) {
  ++busy_;
  auto* dialog = new TNewShortcutDialog(qobject_cast<QWidget*>(parent()), DecodeFileName(folder));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Closed with the component: a dialog left open must not outlive it.
  connect(this, &QObject::destroyed, dialog, &QWidget::close);
  const QPointer<const TVirtualShellNewItem> entry(item);
  connect(dialog, &QDialog::finished, this, [this, dialog, folder, entry](int result) {
    RunHandler([&] {
      --busy_;
      if (result != QDialog::Accepted) {
        Ended(entry.data(), {});
        return;
      }
      NewItemDetails details;
      details.kind = NewItemKind::Link;
      details.name = EncodeFileName(dialog->LinkName());
      details.linkTarget = EncodeFileName(dialog->Target());
      Start(folder, details, entry.data());
    });
  });
  dialog->open();
}

void TVirtualShellNewMenu::Ended(const TVirtualShellNewItem* item, const QString& message) {
  if (OnCreateEnded) OnCreateEnded(this, item, message);
}
