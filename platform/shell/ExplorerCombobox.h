#pragma once
// TVirtualExplorerCombobox: a pane's address box. Shows the full path of its
// list view's folder; its drop-down lists the Desktop, Home, Computer, the
// volumes and the ancestors of the folder; choosing or typing a folder makes
// the list view show it.
#include "platform/vcl/Control.h"

class TVirtualExplorerListviewEx;

enum TExplorerComboboxText { ecbtNameOnly, ecbtFullPath };

class TVirtualExplorerCombobox : public TControl {
  Q_OBJECT
 public:
  explicit TVirtualExplorerCombobox(QWidget* parent, const QString& name = {});
  ~TVirtualExplorerCombobox() override;

  bool Active() const { return active_; }
  void SetActive(bool value);
  TExplorerComboboxText TextType() const { return textType_; }
  void SetTextType(TExplorerComboboxText t) { textType_ = t; }
  TVirtualExplorerListviewEx* VirtualExplorerTree() const { return tree_; }
  void SetVirtualExplorerTree(TVirtualExplorerListviewEx* tree) { tree_ = tree; }
  // The parsing name of the folder shown; "" when it shows none.
  QString Path() const { return path_; }
  void SetPath(const QString& p) { path_ = p; }

 private:
  bool active_ = false;
  TExplorerComboboxText textType_ = ecbtNameOnly;
  TVirtualExplorerListviewEx* tree_ = nullptr;
  QString path_;
};
