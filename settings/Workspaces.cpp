// Workspaces: the whole arrangement (the layout and every pane's tabs, each
// with its folder, style and sort) under a name. Switching keeps what was
// done in the workspace left, then shows the other one's; the settings file
// keeps them, and which one was shown last.
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

#include "mainwindow/PaneTabs.h"
#include "mainwindow/Panes.h"
#include "platform/vcl/Application.h"

QStringList TMain::WorkspaceNames() const {
  QStringList names;
  for (const auto& w : workspaces_) names << w->name;
  return names;
}

void TMain::CaptureWorkspace(TWorkspace& w) const {
  w.layout = Layout;
  for (size_t i = 0; i < kPanes.size(); ++i) {
    TVirtualExplorerListviewEx* L = this->*kPanes[i].LV;
    TWorkspace::Pane& pane = w.panes[i];
    const auto it = tabs_.find(L);
    if (it == tabs_.end()) {
      pane.tabs = {CaptureTab(L)};
      pane.current = 0;
    } else {
      pane.tabs = it->second->tabs;
      pane.current = it->second->current;
      pane.tabs[size_t(pane.current)] = CaptureTab(L);
    }
    // A workspace starts each tab afresh: no history across it.
    for (TTabState& t : pane.tabs) t.history = {};
  }
}

void TMain::ApplyWorkspace(const TWorkspace& w) {
  switch (w.layout) {
    case 0:
      N1x1Click(nullptr);
      break;
    case 1:
      N1x2Click(nullptr);
      break;
    case 2:
      N1x3Click(nullptr);
      break;
    case 3:
      N2x2Click(nullptr);
      break;
    default:
      N2x3Click(nullptr);
      break;
  }
  for (size_t i = 0; i < kPanes.size(); ++i) {
    TVirtualExplorerListviewEx* L = this->*kPanes[i].LV;
    const TWorkspace::Pane& pane = w.panes[i];
    if (pane.tabs.empty()) continue;
    TPaneTabs& t = TabsOf(L);
    t.tabs = pane.tabs;
    t.current = std::clamp(pane.current, 0, int(pane.tabs.size()) - 1);
    ApplyTab(L, t.tabs[size_t(t.current)]);
    UpdateTabBar(L);
  }
  KeepActivePaneShown();
}

void TMain::SaveWorkspace(const QString& name) {
  const QString n = QString(name).trimmed();
  if (n.isEmpty()) return;
  TWorkspace* target = nullptr;
  for (auto& w : workspaces_)
    if (w->name == n) target = w.get();
  if (!target) {
    workspaces_.push_back(std::make_unique<TWorkspace>());
    target = workspaces_.back().get();
    target->name = n;
  }
  CaptureWorkspace(*target);
  currentWorkspace_ = n;
  // Not at once: the menu entry that asked may still be running.
  QTimer::singleShot(0, this, [this] { RebuildWorkspaceMenu(); });
  if (activePane_)
    activePane_->ShowMessage(tr("Workspace “%1” saved: the layout and every pane's tabs.").arg(n),
                             false);
}

bool TMain::SwitchToWorkspace(const QString& chosen) {
  // A copy: the name may live in the menu entry that is rebuilt below.
  const QString name = chosen;
  TWorkspace* target = nullptr;
  for (auto& w : workspaces_)
    if (w->name == name) target = w.get();
  if (!target) return false;
  // What was done in the workspace left stays in it.
  for (auto& w : workspaces_)
    if (w->name == currentWorkspace_ && w.get() != target) CaptureWorkspace(*w);
  currentWorkspace_ = name;
  ApplyWorkspace(*target);
  // Not at once: the menu entry that asked may still be running.
  QTimer::singleShot(0, this, [this] { RebuildWorkspaceMenu(); });
  if (activePane_) activePane_->ShowMessage(tr("Workspace “%1”.").arg(name), false);
  return true;
}

void TMain::DeleteWorkspace(const QString& chosen) {
  const QString name = chosen;
  const auto it = std::find_if(workspaces_.begin(), workspaces_.end(),
                               [&](const auto& w) { return w->name == name; });
  if (it == workspaces_.end()) return;
  workspaces_.erase(it);
  if (currentWorkspace_ == name) currentWorkspace_.clear();
  // Not at once: the menu entry that asked may still be running.
  QTimer::singleShot(0, this, [this] { RebuildWorkspaceMenu(); });
}

void TMain::AskWorkspaceName() {
  bool ok = false;
  const QString name = QInputDialog::getText(
      this, tr("Save Workspace"),
      tr("A name for this arrangement (the layout and every pane's tabs):"), QLineEdit::Normal,
      currentWorkspace_.isEmpty() ? tr("Workspace %1").arg(workspaces_.size() + 1)
                                  : currentWorkspace_,
      &ok);
  if (ok) SaveWorkspace(name);
}

void TMain::RebuildWorkspaceMenu() {
  if (!MIWorkspaces) return;
  for (int i = MIWorkspaces->Count() - 1; i >= 0; --i) MIWorkspaces->Delete(i);
  int n = 0;
  for (const auto& w : workspaces_) {
    auto* mi = new TMenuItem(this, QStringLiteral("MIWorkspace%1").arg(++n));
    mi->SetCaption(w->name);
    mi->SetRadioItem(true);
    mi->SetGroupIndex(0);
    mi->SetChecked(w->name == currentWorkspace_);
    mi->OnClick = [this, name = w->name](TObject*) { SwitchToWorkspace(name); };
    MIWorkspaces->Add(mi);
  }
  if (n > 0) {
    auto* line = new TMenuItem(this, QStringLiteral("N11"));
    line->SetCaption(QStringLiteral("-"));
    MIWorkspaces->Add(line);
  }
  auto* save = new TMenuItem(this, QStringLiteral("MISaveWorkspace"));
  save->SetCaption(currentWorkspace_.isEmpty() ? tr("Save Workspace…") : tr("Save Workspace As…"));
  save->OnClick = [this](TObject*) { AskWorkspaceName(); };
  MIWorkspaces->Add(save);
  if (!currentWorkspace_.isEmpty()) {
    auto* update = new TMenuItem(this, QStringLiteral("MIUpdateWorkspace"));
    update->SetCaption(tr("Save “%1” Again").arg(currentWorkspace_));
    update->OnClick = [this](TObject*) { SaveWorkspace(currentWorkspace_); };
    MIWorkspaces->Add(update);
    auto* remove = new TMenuItem(this, QStringLiteral("MIDeleteWorkspace"));
    remove->SetCaption(tr("Delete “%1”").arg(currentWorkspace_));
    remove->OnClick = [this](TObject*) { DeleteWorkspace(currentWorkspace_); };
    MIWorkspaces->Add(remove);
  }
}

void TMain::ShowWorkspaceMenu() {
  KeepActivePaneShown();
  if (!activePane_) return;
  // The pane menu's own submenu, prepared as when the menu opens over the
  // active pane, shown over that pane.
  const QPoint at = activePane_->mapToGlobal(activePane_->rect().center());
  RunHandler([&] { PopupMenu->Prepare(at.x(), at.y()); });
  MIWorkspaces->SubMenu()->popup(at);
}
