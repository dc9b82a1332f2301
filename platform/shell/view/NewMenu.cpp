#include "platform/shell/view/NewMenu.h"

#include <QWidget>

#include "platform/shell/core/FileName.h"
#include "platform/shell/view/NewShortcutDialog.h"
#include "platform/vcl/Application.h"

// ---- entries

TVirtualShellNewMenuItem::TVirtualShellNewMenuItem(TVirtualShellNewMenu* owner) : TMenuItem(owner) {
  if (owner) owner->entries_.emplace_back(this);
  OnClick = [this](TObject*) {
    if (newMenu_) newMenu_->Execute(this);
  };
}

TVirtualShellNewMenuItem::~TVirtualShellNewMenuItem() = default;

void TVirtualShellNewMenuItem::SetNewMenuItem(TVirtualShellNewItem* item) {
  if (item_.get() == item) return;
  if (item_) item_->SetMenuItem(nullptr);
  item_.reset(item);
  if (item_) item_->SetMenuItem(this);
}

// ---- the component

TVirtualShellNewMenu::TVirtualShellNewMenu(QObject* owner)
    : TPopupMenu(owner), channel_(MakeChannel(this)), cancel_(NewCancelFlag()) {}

TVirtualShellNewMenu::~TVirtualShellNewMenu() {
  cancel_->store(true);
  channel_->Close();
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
  if (!item || busy_) return;
  QByteArray path, fileName;
  bool allow = true;
  if (OnCreateNewFile) OnCreateNewFile(this, item, path, fileName, allow);
  if (!allow) return;
  if (path.isEmpty()) {
    // Nowhere to create: the handler refused without saying so.
    Ended({});
    return;
  }
  NewItemRequest request;
  request.folder = path;
  request.calls = calls_;
  const QString name = DecodeFileName(fileName);
  request.baseName = name.isEmpty() ? QStringLiteral("New ") + item->Caption() : name;
  if (name.isEmpty()) request.extension = item->Extension();
  switch (item->NewShellKind()) {
    case nmk_Folder:
      request.op = NewItemOp::Folder;
      break;
    case nmk_Null:
      request.op = NewItemOp::EmptyFile;
      break;
    case nmk_FileName:
      request.op = NewItemOp::CopyOfFile;
      request.source = item->FileName();
      break;
    case nmk_Data:
      request.op = NewItemOp::Data;
      request.data = item->Data();
      break;
    case nmk_Shortcut:
      AskForShortcut(path, item);
      return;
    case nmk_Command:
    case nmk_Unknown:
      Ended(tr("“%1” cannot be created here.").arg(item->Caption()));
      return;
  }
  Start(std::move(request), item);
}

void TVirtualShellNewMenu::Start(NewItemRequest request, const TVirtualShellNewItem* item) {
  busy_ = true;
  running_ = item;
  runningIsLink_ = request.op == NewItemOp::SymbolicLink;
  StartNewItem(std::move(request), channel_, cancel_, &TVirtualShellNewMenu::Created);
}

void TVirtualShellNewMenu::AskForShortcut(const QByteArray& folder,
                                          const TVirtualShellNewItem* item) {
  busy_ = true;
  running_ = item;
  auto* dialog = new TNewShortcutDialog(qobject_cast<QWidget*>(parent()), DecodeFileName(folder));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Closed with the component: a dialog left open must not outlive it.
  connect(this, &QObject::destroyed, dialog, &QWidget::close);
  connect(dialog, &QDialog::finished, this, [this, dialog, folder](int result) {
    RunHandler([&] {
      if (result != QDialog::Accepted) {
        Ended({});
        return;
      }
      NewItemRequest request;
      request.op = NewItemOp::SymbolicLink;
      request.folder = folder;
      request.baseName = dialog->LinkName();
      request.target = EncodeFileName(dialog->Target());
      request.calls = calls_;
      Start(std::move(request), running_.data());
    });
  });
  dialog->open();
}

void TVirtualShellNewMenu::Created(NewItemResult result) {
  RunHandler([&] {
    if (!result.Ok()) {
      Ended(result.error);
      return;
    }
    if (runningIsLink_) {
      // The user named the link already: nothing to wait for.
      Ended({});
      return;
    }
    busy_ = false;
    const TVirtualShellNewItem* item = running_.data();
    running_ = nullptr;
    if (OnAfterFileCreate) OnAfterFileCreate(this, item, DecodeFileName(result.path));
  });
}

void TVirtualShellNewMenu::Ended(const QString& message) {
  busy_ = false;
  runningIsLink_ = false;
  const TVirtualShellNewItem* item = running_.data();
  running_ = nullptr;
  if (OnCreateEnded) OnCreateEnded(this, item, message);
}
