/*
 * Keeps each menu item's state in its own fields and copies it to a QAction, which Qt draws and
 * triggers. The setters here change a field and call UpdateAction; a triggered action comes back
 * through Click, which settles the mark before OnClick runs. Popup runs Prepare, where OnPopup may
 * still change the items before access keys are chosen and Sync rebuilds icons and submenus, and
 * then puts the top-level actions into a QMenu.
 */
#include "platform/vcl/Menus.h"

#include <QSet>

#include "platform/vcl/Application.h"
#include "platform/vcl/ImageList.h"

TMenuItem::TMenuItem(QObject* owner, const QString& name)
    : QObject(owner), action_(std::make_unique<QAction>()) {
  if (!name.isEmpty()) setObjectName(name);
  action_->setObjectName(name);
  connect(action_.get(), &QAction::triggered, this, [this] { RunHandler([this] { Click(); }); });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const QString& c) {
  caption_ = c;
  // A doubled '&' shows as a plain one. The item has no access key until AssignAccessKeys runs
  // again.
  shownCaption_ = QString(c).replace(u'&', QStringLiteral("&&"));
  UpdateAction();
}

void TMenuItem::SetKeyText(const QString& text) {
  if (text == keyText_) return;
  keyText_ = text;
  UpdateAction();
}

void TMenuItem::SetChecked(bool v) {
  checked_ = v;
  // Siblings are cleared only if the item already has its parent and radio flag; unchecking leaves
  // them alone.
  if (v && radioItem_ && parent_) {
    for (auto& sibling : parent_->items_) {
      if (sibling.get() != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) {
        sibling->checked_ = false;
        sibling->UpdateAction();
      }
    }
  }
  UpdateAction();
}

void TMenuItem::SetRadioItem(bool v) {
  radioItem_ = v;
  UpdateAction();
}

void TMenuItem::SetAutoCheck(bool v) {
  autoCheck_ = v;
  UpdateAction();
}

void TMenuItem::SetImageIndex(int i) {
  imageIndex_ = i;
  UpdateAction();
}

void TMenuItem::SetEnabled(bool v) {
  enabled_ = v;
  UpdateAction();
}

void TMenuItem::Add(TMenuItem* item) {
  item->parent_ = this;
  items_.emplace_back(item);
  // A QObject parent left in place would delete the item a second time.
  item->setParent(nullptr);  // owned through items_
}

void TMenuItem::Delete(int index) {
  items_.erase(items_.begin() + index);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int(i);
  return -1;
}

void TMenuItem::Click() {
  // Qt has already toggled a checkable action, while checked_ still holds the old mark. An
  // unchecked radio item without AutoCheck is thus put back to unchecked and gets its mark only if
  // OnClick sets it.
  if (autoCheck_)
    SetChecked(!checked_);
  else
    UpdateAction();  // undo Qt's own toggling of a checkable action
  if (OnClick) OnClick(this);
}

QMenu* TMenuItem::SubMenu() {
  if (!menu_) {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(objectName() + QStringLiteral("Menu"));
  }
  return menu_.get();
}

void TMenuItem::UpdateAction() {
  action_->setSeparator(IsLine());
  // A separator keeps no text: some styles draw a separator's text as a section title.
  // After a tab the menu draws the text in its keys column.
  action_->setText(IsLine()             ? QString()
                   : keyText_.isEmpty() ? shownCaption_
                                        : shownCaption_ + u'\t' + keyText_);
  // A plain item with checked_ set must be checkable too, or its mark would not show. Setting the
  // mark does not emit triggered, so Click is not entered again.
  action_->setCheckable(radioItem_ || autoCheck_ || checked_);
  action_->setChecked(checked_);
  action_->setEnabled(enabled_);
  if (images_ && imageIndex_ >= 0)
    action_->setIcon(images_->Icon(imageIndex_));
  else
    action_->setIcon(QIcon());
}

void TMenuItem::Sync(const TImageList* images) {
  images_ = images;
  UpdateAction();
  if (items_.empty()) {
    action_->setMenu(nullptr);
    return;
  }
  QMenu* menu = SubMenu();
  // Clearing deletes only actions the menu owns; these belong to the items and survive.
  menu->clear();
  for (auto& item : items_) {
    item->Sync(images);
    // Radio items draw round marks when their action is in an exclusive group;
    // the marks themselves are still set by SetChecked.
    if (item->radioItem_) {
      auto& group = radioGroups_[item->groupIndex_];
      if (!group) {
        group = std::make_unique<QActionGroup>(nullptr);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      }
      group->addAction(item->Action());
    }
    menu->addAction(item->Action());
  }
  action_->setMenu(menu);
}

void AssignAccessKeys(TMenuItem* parent) {
  // A new set for each call lets a submenu reuse its parent's letters. After "Cut" takes C, "Copy"
  // gets O; a caption with no free letter or digit gets no key.
  QSet<QChar> used;
  for (auto& item : parent->items_) {
    if (item->IsLine()) continue;
    const QString& caption = item->caption_;
    QString shown = QString(caption).replace(u'&', QStringLiteral("&&"));
    for (int i = 0; i < caption.size(); ++i) {
      const QChar key = caption[i].toUpper();
      if (!caption[i].isLetterOrNumber() || used.contains(key)) continue;
      used.insert(key);
      // Position in the escaped text: every '&' before i was doubled.
      const int pos = i + int(caption.left(i).count(u'&'));
      // With A taken, "A&B" gets its key at i = 2: one '&' before it makes pos 3, and "A&&B"
      // becomes "A&&&B".
      shown.insert(pos, u'&');
      break;
    }
    item->shownCaption_ = shown;
    item->UpdateAction();
    AssignAccessKeys(item.get());
  }
}

TPopupMenu::TPopupMenu(QObject* owner, const QString& name) : QObject(owner), root_(nullptr) {
  if (!name.isEmpty()) setObjectName(name);
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Prepare(int X, int Y) {
  popupPoint_ = QPoint(X, Y);
  if (OnPopup) OnPopup(this);
  AssignAccessKeys(&root_);
  for (int i = 0; i < root_.Count(); ++i) root_.Items(i)->Sync(images_);
}

void TPopupMenu::Popup(int X, int Y) {
  bool prepared = false;
  RunHandler([&] {
    Prepare(X, Y);
    prepared = true;
  });
  if (!prepared) return;  // the error was shown; the menu does not open
  if (!menu_) {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(objectName());
  }
  menu_->clear();
  for (int i = 0; i < root_.Count(); ++i) menu_->addAction(root_.Items(i)->Action());
  // popup returns at once, so the menu has to outlive this call as a member.
  menu_->popup(QPoint(X, Y));
}
