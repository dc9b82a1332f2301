#pragma once
// TPopupMenu / TMenuItem: a context menu on QMenu/QAction with the form
// library's radio groups (per parent and GroupIndex), AutoCheck, image list
// icons, OnPopup and automatic access keys.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/vcl/Control.h"

class TImageList;
class TPopupMenu;

class TMenuItem : public QObject {
  Q_OBJECT
 public:
  explicit TMenuItem(QObject* owner, const QString& name = {});
  ~TMenuItem() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& c);
  bool IsLine() const { return caption_ == QLatin1String("-"); }

  bool Checked() const { return checked_; }
  // Checking a radio item clears the other radio items of its group.
  void SetChecked(bool v);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool v);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g) { groupIndex_ = g; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // The keys that run the item's command, shown at the menu's right edge;
  // only shown: the keys are handled where they are bound.
  QString KeyText() const { return keyText_; }
  void SetKeyText(const QString& text);

  // Sub-items.
  void Add(TMenuItem* item);  // takes ownership
  void Delete(int index);     // destroys the item
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(size_t(index)).get(); }
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Parent() const { return parent_; }

  // What choosing the item does: AutoCheck flips the mark, then OnClick.
  void Click();

  TNotifyEvent OnClick;

  QAction* Action() { return action_.get(); }
  // The submenu shown for an item with sub-items (built on demand).
  QMenu* SubMenu();
  // Rebuilds the Qt side (captions with access keys, icons, marks).
  void Sync(const TImageList* images);

 private:
  void UpdateAction();

  QString caption_;
  QString shownCaption_;  // caption with its automatic access key
  QString keyText_;
  bool checked_ = false, radioItem_ = false, autoCheck_ = false, enabled_ = true;
  int groupIndex_ = 0;
  int imageIndex_ = -1;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
  std::unique_ptr<QAction> action_;
  std::unique_ptr<QMenu> menu_;
  std::map<int, std::unique_ptr<QActionGroup>> radioGroups_;  // only for drawing round marks
  const TImageList* images_ = nullptr;
  friend class TPopupMenu;
  friend void AssignAccessKeys(TMenuItem* parent);
};

// Gives every item under `parent` (recursively) an access key of its own
// within its menu level; captions themselves stay as they are.
void AssignAccessKeys(TMenuItem* parent);

class TPopupMenu : public QObject {
  Q_OBJECT
 public:
  explicit TPopupMenu(QObject* owner, const QString& name = {});
  ~TPopupMenu() override;

  TMenuItem* Items() { return &root_; }
  const TImageList* Images() const { return images_; }
  void SetImages(const TImageList* images) { images_ = images; }
  // The screen point the menu was last asked to open at.
  QPoint PopupPoint() const { return popupPoint_; }

  // Prepares the menu for the point (OnPopup, access keys) without showing it.
  void Prepare(int X, int Y);
  // Prepares, then shows the menu with its left edge at the point.
  void Popup(int X, int Y);
  // The menu as last shown; null when never shown.
  QMenu* ShownMenu() const { return menu_.get(); }

  TNotifyEvent OnPopup;

 private:
  TMenuItem root_;
  const TImageList* images_ = nullptr;
  QPoint popupPoint_;
  std::unique_ptr<QMenu> menu_;
};
