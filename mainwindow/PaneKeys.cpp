// The window's keys (the table in PaneKeys.h) and what they do.
#include "mainwindow/PaneKeys.h"

#include <QShortcut>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "platform/vcl/Application.h"

const std::vector<TWindowKey>& WindowKeys() {
  static const std::vector<TWindowKey> keys{
      {"FocusPaneKey",
       "The first … sixth pane on screen",
       {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_2),
        QKeySequence(Qt::CTRL | Qt::Key_3), QKeySequence(Qt::CTRL | Qt::Key_4),
        QKeySequence(Qt::CTRL | Qt::Key_5), QKeySequence(Qt::CTRL | Qt::Key_6)},
       [](TMain* m, int i) { m->FocusPane(i + 1); }},
      {"NextPaneKey",
       "The next pane",
       {QKeySequence(Qt::Key_F6)},
       [](TMain* m, int) { m->CyclePane(1); }},
      {"PreviousPaneKey",
       "The previous pane",
       {QKeySequence(Qt::SHIFT | Qt::Key_F6)},
       [](TMain* m, int) { m->CyclePane(-1); }},
      {"AddressKey",
       "Type a path in the pane's address box (Esc goes back to the list)",
       {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::ALT | Qt::Key_D)},
       [](TMain* m, int) { m->FocusActiveAddress(); }},
      {"HiddenItemsKey",
       "Show or hide the pane's hidden items",
       {QKeySequence(Qt::CTRL | Qt::Key_H), QKeySequence(Qt::ALT | Qt::Key_Period)},
       [](TMain* m, int) { m->ToggleHiddenItems(); }},
      {"StatusLineKey",
       "Show or hide the status lines",
       {QKeySequence(Qt::CTRL | Qt::Key_Slash)},
       [](TMain* m, int) { m->SetStatusLinesShown(!m->StatusLinesShown()); }},
      {"KeysWindowKey",
       "This list of keys",
       {QKeySequence(Qt::Key_F1)},
       [](TMain* m, int) { m->ShowKeysWindow(); }},
  };
  return keys;
}

void TMain::CreatePaneKeys() {
  // Keys between panes, at the window: they work wherever the focus is in
  // the window, in a list or in an address box.
  for (const TWindowKey& k : WindowKeys()) {
    for (int i = 0; i < k.keys.size(); ++i) {
      auto* shortcut = new QShortcut(k.keys[i], this);
      shortcut->setObjectName(QString::fromLatin1(k.name));
      shortcut->setContext(Qt::WindowShortcut);
      connect(shortcut, &QShortcut::activated, this,
              [this, act = k.act, i] { RunHandler([&] { act(this, i); }); });
    }
  }
}

void TMain::ToggleHiddenItems() {
  KeepActivePaneShown();
  if (activePane_) activePane_->SetShowHiddenItems(!activePane_->ShowHiddenItems());
}

void TMain::FocusPane(int number) {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  if (number < 1 || size_t(number) > shown.size()) return;
  TVirtualExplorerListviewEx* L = shown[size_t(number - 1)];
  SetActivePane(L);
  L->setFocus(Qt::ShortcutFocusReason);
}

void TMain::CyclePane(int step) {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  if (shown.empty()) return;
  const auto at = std::find(shown.begin(), shown.end(), activePane_);
  const int n = int(shown.size());
  const int from = at == shown.end() ? (step > 0 ? -1 : 0) : int(at - shown.begin());
  FocusPane((from + step + n) % n + 1);
}

void TMain::FocusActiveAddress() {
  KeepActivePaneShown();
  for (const TPaneMembers& p : kPanes)
    if (this->*p.LV == activePane_) (this->*p.CB)->FocusAddress();
}

void TMain::SetStatusLinesShown(bool shown) {
  statusLinesShown_ = shown;
  for (const TPaneMembers& p : kPanes) (this->*p.LV)->SetStatusLineVisible(shown);
}
