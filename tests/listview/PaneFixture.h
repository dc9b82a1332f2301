#pragma once
// What the list view tests share: a temporary folder tree and panes over it.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "platform/shell/view/ExplorerListview.h"

Q_DECLARE_METATYPE(TViewStyleEx)

using Pane = std::unique_ptr<TVirtualExplorerListviewEx>;

// Waits until the pane's folder is listed and sorted.
bool Listed(TVirtualExplorerListviewEx* lv);
// The names in the pane's order.
QStringList Names(const TVirtualExplorerListviewEx* lv);
QString NameOf(const PVirtualNode& node);
bool WriteFile(const QString& path, int bytes);
// A shown, active pane on `folder`, listed; null when the listing never ended.
Pane OpenPane(const QString& folder);

// alpha/inner/, delta/, beta.txt (10 bytes), Bravo.md (3000), charlie.txt
// (200), echo.txt (0): by name, folders first, the order is alpha, delta,
// beta.txt, Bravo.md, charlie.txt, echo.txt; by size echo, beta, charlie, Bravo.
class TFolderTree {
 public:
  bool Make();
  void Remove() { dir_.reset(); }
  QString Root() const { return dir_->path(); }
  QString Path(const QString& name) const { return dir_->path() + u'/' + name; }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};
