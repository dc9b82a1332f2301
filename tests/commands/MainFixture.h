#pragma once
// What the menu tests share: a created and activated main window, a
// recorder in place of the error box, and screen points inside panes.
#include <QPoint>
#include <QStringList>
#include <memory>

#include "mainwindow/MainImpl.h"

// A user's account in a temporary folder: HOME, XDG_CONFIG_HOME and the
// data folders point into it, so that templates come only from the test.
class TTestAccount {
 public:
  bool Make();
  QString Home() const;
  QString TemplatesFolder() const;     // ~/Templates, named in user-dirs.dirs
  QString DescriptionsFolder() const;  // ~/.local/share/templates
  // Waits until the template catalog has read the account's folders.
  static bool Rescanned();
};

class TMainFixture {
 public:
  ~TMainFixture() { Destroy(); }
  // Creates the window, runs the creation handler and the first activation tick.
  void Create();
  void Destroy();
  TMain* operator->() const { return main_.get(); }
  TMain* Get() const { return main_.get(); }
  QStringList& Boxes() { return boxes_; }

 private:
  std::unique_ptr<TMain> main_;
  QStringList boxes_;
};

// Waits until the pane's folder is listed and sorted.
bool Listed(TVirtualExplorerListviewEx* lv);
// Shows `folder` in the pane and waits for its listing.
bool ShowFolder(TVirtualExplorerListviewEx* lv, const QString& folder);
// The screen point at (dx, dy) from the top-left corner of the pane's column
// panel; negative values count from its right or bottom edge (-1: the last pixel).
QPoint PointInPane(TVirtualExplorerListviewEx* lv, int dx, int dy);
// The captions of the "New" submenu.
QStringList NewCaptions(TMain* m);
// Opens the menu at the point as a right-click would (without showing it);
// false when it did not open.
bool OpenMenuAt(TMain* m, QPoint p);
bool OpenMenuOver(TMain* m, TVirtualExplorerListviewEx* lv);
// The "New" submenu's entry with the caption, or null.
TMenuItem* NewEntry(TMain* m, const QString& caption);
