// Keys between panes, at the window: they work wherever the focus is in the
// window, in a list or in an address box.
#include <QShortcut>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "platform/vcl/Application.h"

void TMain::CreatePaneKeys() {
  // Each shortcut is a child of the window, so Qt deletes it along with the window.
  auto key = [this](const QKeySequence& sequence, const char* name, std::function<void()> act) {
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setObjectName(QString::fromLatin1(name));
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [act = std::move(act)] { RunHandler(act); });
  };
  for (int n = 1; n <= 6; ++n) {
    // Qt numbers the digit keys in sequence, so n = 3 gives Ctrl+3.
    const QKeySequence sequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + n)));
    key(sequence, "FocusPaneKey", [this, n] { FocusPane(n); });
  }
  key(QKeySequence(Qt::Key_F6), "NextPaneKey", [this] { CyclePane(1); });
  key(QKeySequence(Qt::SHIFT | Qt::Key_F6), "PreviousPaneKey", [this] { CyclePane(-1); });
  key(QKeySequence(Qt::CTRL | Qt::Key_L), "AddressKey", [this] { FocusActiveAddress(); });
  key(QKeySequence(Qt::ALT | Qt::Key_D), "AddressKey", [this] { FocusActiveAddress(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Slash), "StatusLineKey",
      [this] { SetStatusLinesShown(!statusLinesShown_); });
  key(QKeySequence(Qt::CTRL | Qt::Key_H), "HiddenItemsKey", [this] { ToggleHiddenItems(); });
  key(QKeySequence(Qt::ALT | Qt::Key_Period), "HiddenItemsKey", [this] { ToggleHiddenItems(); });
}

void TMain::ToggleHiddenItems() {
  // Runs first because it may change activePane_, which can still be null afterwards.
  KeepActivePaneShown();
  if (activePane_) activePane_->SetShowHiddenItems(!activePane_->ShowHiddenItems());
}

void TMain::FocusPane(int number) {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  // A number past the shown panes does nothing: with four shown, Ctrl+5 leaves the focus where it
  // is.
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
  // When the active pane is not among the shown ones, a forward step starts at -1 and lands on the
  // first pane, and a backward step starts at 0 and wraps to the last.
  const int from = at == shown.end() ? (step > 0 ? -1 : 0) : int(at - shown.begin());
  // Adding n keeps the dividend from going negative, since % keeps the sign in C++. With four
  // panes, stepping back from index 0 gives (0 - 1 + 4) % 4 + 1 = 4, counted from 1 as FocusPane
  // expects.
  FocusPane((from + step + n) % n + 1);
}

void TMain::FocusActiveAddress() {
  KeepActivePaneShown();
  for (const TPaneMembers& p : kPanes)
    if (this->*p.LV == activePane_) (this->*p.CB)->FocusAddress();
}

void TMain::SetStatusLinesShown(bool shown) {
  statusLinesShown_ = shown;
  // Hidden panes are set too, so one that a later layout shows already agrees with
  // statusLinesShown_.
  for (const TPaneMembers& p : kPanes) (this->*p.LV)->SetStatusLineVisible(shown);
}
