#pragma once
// The "New" menu component: the source of the two creation events and the
// owner of the submenu's entries. Its own popup is never shown; the entries
// sit in another menu's submenu. Choosing an entry:
//  1. raises OnCreateNewFile (Path and FileName empty, Allow true); the
//     handler names the folder in Path and may refuse;
//  2. asks the program's file-operation queue for the item in that folder:
//     "New " and the caption (and the template's extension), numbered while
//     taken; "Shortcut" asks for a link target and a name first, in a small
//     dialog. The creation waits its turn behind what the queue runs, and
//     can be undone like any file operation;
//  3. raises OnAfterFileCreate with the full path of the created item, or
//     OnCreateEnded when nothing was created for the window to wait for (an
//     error, said in the message; the dialog cancelled; a link made, which
//     keeps the name the user gave it).
// Destroying the component destroys its entries, wherever they are, and
// with them their templates. A creation it asked for still comes, and its
// events are still raised (with no Sender and no template).
#include <QByteArray>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/view/NewMenuItems.h"
#include "platform/vcl/Menus.h"

class QAction;
class TVirtualShellNewMenu;

// A submenu entry for one template; it owns the template.
class TVirtualShellNewMenuItem : public TMenuItem {
  Q_OBJECT
 public:
  // Owned by `owner`: destroyed with it unless destroyed before.
  explicit TVirtualShellNewMenuItem(TVirtualShellNewMenu* owner);
  ~TVirtualShellNewMenuItem() override;

  TVirtualShellNewMenu* NewMenu() const { return newMenu_; }
  void SetNewMenu(TVirtualShellNewMenu* menu) { newMenu_ = menu; }
  TVirtualShellNewItem* NewMenuItem() const { return item_.get(); }
  // Takes the template over and makes this its entry.
  void SetNewMenuItem(TVirtualShellNewItem* item);

 private:
  QPointer<TVirtualShellNewMenu> newMenu_;
  std::unique_ptr<TVirtualShellNewItem> item_;
};

class TVirtualShellNewMenu : public TPopupMenu {
  Q_OBJECT
 public:
  using TOnCreateNewFile =
      std::function<void(TObject* Sender, const TVirtualShellNewItem* NewMenuItem, QByteArray& Path,
                         QByteArray& FileName, bool& Allow)>;
  using TOnAfterFileCreate = std::function<void(
      TObject* Sender, const TVirtualShellNewItem* NewMenuItem, const QString& FileName)>;
  using TOnCreateEnded = std::function<void(
      TObject* Sender, const TVirtualShellNewItem* NewMenuItem, const QString& Message)>;

  explicit TVirtualShellNewMenu(QObject* owner);
  ~TVirtualShellNewMenu() override;

  // Never assigned by the window: entries carry no action.
  QAction* DefaultAction() const { return nullptr; }
  // Names are made unique, so nothing is ever overwritten and nothing asked.
  bool WarnOnOverwrite() const { return warnOnOverwrite_; }
  void SetWarnOnOverwrite(bool v) { warnOnOverwrite_ = v; }

  // What choosing `entry` does (steps 1 to 3 above).
  void Execute(TVirtualShellNewMenuItem* entry);
  // A creation is waiting or running (or the shortcut dialog is open).
  bool Busy() const { return busy_ > 0; }

  TOnCreateNewFile OnCreateNewFile;
  TOnAfterFileCreate OnAfterFileCreate;
  TOnCreateEnded OnCreateEnded;

 private:
  friend class TVirtualShellNewMenuItem;
  void Start(const QByteArray& folder, const NewItemDetails& details,
             const TVirtualShellNewItem* item);
  void AskForShortcut(const QByteArray& folder, const TVirtualShellNewItem* item);
  void Ended(const TVirtualShellNewItem* item, const QString& message);

  bool warnOnOverwrite_ = false;
  int busy_ = 0;  // creations asked for and not yet reported, and an open dialog
  std::vector<QPointer<TVirtualShellNewMenuItem>> entries_;
};
