// The window's keys (the table in PaneKeys.h) and what they do, and the
// keymap that gives every command, the window's and a pane list's, the
// keys the user chose.
#include "mainwindow/PaneKeys.h"

#include <QShortcut>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "platform/shell/view/ListviewKeys.h"
#include "platform/vcl/Application.h"

namespace {

// Makes a sequence of one key press. A plain Qt::Key converts to QKeyCombination by itself, so the
// table below can write Key(Qt::Key_F6) as well as keys with modifiers.
QKeySequence Key(QKeyCombination k) {
  return QKeySequence(k);
}

// The pane number is a template argument because TWindowKey::act is a plain function pointer and
// can't carry a captured number. The index is left unnamed: N alone decides the pane, whichever
// key ran the command.
template <int N>
void FocusNth(TMain* m, int) {
  m->FocusPane(N);
}

}  // namespace

// The table is built on the first call and kept, so the reference stays valid afterwards. Each
// name is both the command's id in the keymap and the object name of its shortcuts; UpdateKeyHints
// looks commands up by the same strings, so a name changed here has to change there too.
const std::vector<TWindowKey>& WindowKeys() {
  static const std::vector<TWindowKey> keys = [] {
    static const char* names[] = {"FocusPane1Key", "FocusPane2Key", "FocusPane3Key",
                                  "FocusPane4Key", "FocusPane5Key", "FocusPane6Key"};
    static const char* titles[] = {"The first pane on screen", "The second pane on screen",
                                   "The third pane on screen", "The fourth pane on screen",
                                   "The fifth pane on screen", "The sixth pane on screen"};
    static void (*const focus[])(TMain*, int) = {&FocusNth<1>, &FocusNth<2>, &FocusNth<3>,
                                                 &FocusNth<4>, &FocusNth<5>, &FocusNth<6>};
    std::vector<TWindowKey> k;
    // Relies on the digit key codes following one another, and on the three arrays above being in
    // the same order: i = 0 pairs Ctrl+1 with FocusNth<1>, i = 5 pairs Ctrl+6 with FocusNth<6>.
    for (int i = 0; i < 6; ++i)
      k.push_back({names[i],
                   titles[i],
                   {Key(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + i)))},
                   focus[i]});
    // These lambdas must stay without captures, or they no longer convert to the function pointer
    // in act. They ignore the index, so where a command has two keys both do the same.
    const std::vector<TWindowKey> rest{
        {"NextPaneKey", "The next pane", {Key(Qt::Key_F6)}, [](TMain* m, int) { m->CyclePane(1); }},
        {"PreviousPaneKey",
         "The previous pane",
         {Key(QKeyCombination(Qt::ShiftModifier, Qt::Key_F6))},
         [](TMain* m, int) { m->CyclePane(-1); }},
        {"AddressKey",
         "Type a path in the pane's address box (Esc goes back to the list)",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_L)),
          Key(QKeyCombination(Qt::AltModifier, Qt::Key_D))},
         [](TMain* m, int) { m->FocusActiveAddress(); }},
        {"HiddenItemsKey",
         "Show or hide the pane's hidden items",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_H)),
          Key(QKeyCombination(Qt::AltModifier, Qt::Key_Period))},
         [](TMain* m, int) { m->ToggleHiddenItems(); }},
        {"StatusLineKey",
         "Show or hide the status lines",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash))},
         [](TMain* m, int) { m->SetStatusLinesShown(!m->StatusLinesShown()); }},
        {"CopyToTargetKey",
         "Copy the selected items to the target pane",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C))},
         [](TMain* m, int) { m->CopyToTarget(); }},
        {"MoveToTargetKey",
         "Move the selected items to the target pane",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X))},
         [](TMain* m, int) { m->MoveToTarget(); }},
        {"CopyToPaneKey",
         "Copy the selected items to a pane you pick by its number",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_C))},
         [](TMain* m, int) { m->ChoosePaneFor(false); }},
        {"MoveToPaneKey",
         "Move the selected items to a pane you pick by its number",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_X))},
         [](TMain* m, int) { m->ChoosePaneFor(true); }},
        {"CompareKey",
         "Compare with the target pane (names, sizes, dates)",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M))},
         [](TMain* m, int) { m->CompareWithTarget(false); }},
        {"CompareDeepKey",
         "Compare with the target pane: contents and sub-folders",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_M))},
         [](TMain* m, int) { m->CompareWithTarget(true); }},
        {"SelectMarkedKey",
         "Select the items a comparison marked",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A))},
         [](TMain* m, int) { m->SelectMarkedItems(); }},
        {"SynchroniseKey",
         "Synchronise the folders of the active and the target pane",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S))},
         [](TMain* m, int) { m->SynchroniseWithTarget(); }},
        {"LinkPanesKey",
         "Link the pane with the target pane (browse together), or unlink it",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_L))},
         [](TMain* m, int) { m->ToggleLinkWithTarget(); }},
        {"SwapPanesKey",
         "Swap the folders of the pane and the target pane",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_U))},
         [](TMain* m, int) { m->SwapWithTarget(); }},
        {"SameFolderKey",
         "Show this folder in the target pane too",
         {Key(QKeyCombination(Qt::AltModifier, Qt::Key_O))},
         [](TMain* m, int) { m->SameFolderInTarget(); }},
        {"NewTabKey",
         "A new tab in the pane",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_T))},
         [](TMain* m, int) { m->NewTab(m->ActivePane()); }},
        {"CloseTabKey",
         "Close the pane's tab",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_W))},
         [](TMain* m, int) {
           // CloseTab goes straight to TabsOf, which would read the state of a null pane, so the
           // check is made here; NewTab makes its own. With a single tab CloseTab returns without
           // closing anything.
           if (m->ActivePane()) m->CloseTab(m->ActivePane(), m->CurrentTab(m->ActivePane()));
         }},
        {"NextTabKey",
         "The pane's next tab",
         {Key(QKeyCombination(Qt::ControlModifier, Qt::Key_Tab)),
          Key(QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown))},
         [](TMain* m, int) { m->StepTab(1); }},
        {"PreviousTabKey",
         "The pane's previous tab",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab)),
          Key(QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp))},
         [](TMain* m, int) { m->StepTab(-1); }},
        {"WorkspacesKey",
         "Switch to another workspace, or save this one",
         {Key(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_W))},
         [](TMain* m, int) { m->ShowWorkspaceMenu(); }},
        {"KeysWindowKey",
         "The keys: every command, its keys, and your own",
         {Key(Qt::Key_F1)},
         [](TMain* m, int) { m->ShowKeysWindow(); }},
    };
    k.insert(k.end(), rest.begin(), rest.end());
    return k;
  }();
  return keys;
}

// Needs the list views and address boxes of kPanes to exist: the lists are given the keymap here,
// and the address boxes get their hints through the ApplyKeyMap at the end.
void TMain::CreatePaneKeys() {
  // Every command the keys can run: the window's first, then a pane list's.
  // A list's key that a window key already has is the window's (the window's
  // shortcut takes it first): it is not the list's in the keymap.
  QList<KeyCommand> commands;
  QList<QKeySequence> windowKeys;
  for (const TWindowKey& k : WindowKeys()) {
    // The true marks a command of the window; the pane list's commands below are entered with
    // false.
    commands << KeyCommand{QString::fromLatin1(k.name), QString::fromUtf8(k.title), true, k.keys};
    windowKeys += k.keys;
  }
  QList<TListCommand> listed;
  for (const TListKey& k : ListKeys()) {
    // A command with several keys has a row for each. The first row enters the command, with that
    // row's title; the later ones are passed over here because the inner loop has already gathered
    // their keys.
    if (listed.contains(k.command)) continue;
    listed << k.command;
    KeyCommand c{ListCommandName(k.command), QString::fromUtf8(k.title), false, {}};
    // A row with key 0 adds no default. A command can therefore end up with none, also when window
    // keys have taken all of its own, and it is still entered, so that it can be given keys later.
    for (const TListKey& other : ListKeys())
      if (other.command == k.command && other.key.toCombined() != 0 &&
          !windowKeys.contains(QKeySequence(other.key)))
        c.defaults << QKeySequence(other.key);
    commands << c;
  }
  // Filled before its address goes to the lists and before ApplyKeyMap reads it. The lists are
  // given a pointer to this member, not a map of their own.
  keyMap_ = KeyMap(commands);
  for (const TPaneMembers& p : kPanes) (this->*p.LV)->SetKeyMap(&keyMap_);
  ApplyKeyMap();
}

// Rebuilds the window's shortcuts from nothing, so it has to run after a change to keyMap_,
// including one made through Keys(). The pane list's commands get no shortcut here.
void TMain::ApplyKeyMap() {
  // Keys between panes, at the window: they work wherever the focus is in
  // the window, in a list or in an address box.
  for (QShortcut* s : shortcuts_) delete s;
  // The pointers are dangling after the deletes, and the next call would delete them again. The
  // old shortcuts must be gone before new ones are made: Qt doesn't emit activated() for a key
  // that two shortcuts in the same window claim.
  shortcuts_.clear();
  for (const TWindowKey& k : WindowKeys()) {
    // The keys come from the keymap; k.keys holds only the defaults. A command left without keys
    // makes no shortcut.
    const QList<QKeySequence> keys = keyMap_.Keys(QString::fromLatin1(k.name));
    for (int i = 0; i < keys.size(); ++i) {
      auto* shortcut = new QShortcut(keys[i], this);
      shortcut->setObjectName(QString::fromLatin1(k.name));
      shortcut->setContext(Qt::WindowShortcut);
      // act and i are captured by value, as the loop variables are gone when the key is pressed. i
      // is the key's place in the keymap's present list, which can differ from its place in the
      // table.
      connect(shortcut, &QShortcut::activated, this,
              [this, act = k.act, i] { RunHandler([&] { act(this, i); }); });
      shortcuts_.push_back(shortcut);
    }
  }
  // Done here so that both ways of changing keys below also renew the tool tips and menu texts.
  UpdateKeyHints();
}

// When the keymap refuses the keys, the existing shortcuts and hints are left alone; `why` is
// handed on to it and may be null.
bool TMain::SetCommandKeys(const QString& id, const QList<QKeySequence>& keys, QString* why) {
  if (!keyMap_.SetKeys(id, keys, why)) return false;
  ApplyKeyMap();
  return true;
}

void TMain::SetKeyPreset(const QString& preset) {
  keyMap_.ApplyPreset(preset);
  ApplyKeyMap();
}

void TMain::UpdateKeyHints() {
  // The address boxes' tool tips name the keys as they are now.
  const auto keys = [this](const char* id) {
    const QString text = KeyMap::NativeText(keyMap_.Keys(QString::fromLatin1(id)));
    // Keeps the sentence in the tool tip readable when a command has no key.
    return text.isEmpty() ? tr("(no key)") : text;
  };
  // The markers are filled in the order of the arguments. Passing all four to one arg() call
  // replaces them in a single pass, so a percent sign in a key's own text can't be taken for a
  // marker.
  const QString hint = tr("Ctrl+L or Alt+D: type a path  Esc: back to the list\n"
                          "Ctrl+1 to Ctrl+6, %1: another pane\n"
                          "%2: copy the selection to the target pane, %3: move it\n"
                          "%4: compare with the target pane  F1: every key")
                           .arg(keys("NextPaneKey"), keys("CopyToTargetKey"),
                                keys("MoveToTargetKey"), keys("CompareKey"));
  for (const TPaneMembers& p : kPanes) (this->*p.CB)->SetKeyHint(hint);
  // The pane menu names the keys of its commands, as they are now.
  const std::pair<TMenuItem*, const char*> items[] = {{MICopyToTarget, "CopyToTargetKey"},
                                                      {MIMoveToTarget, "MoveToTargetKey"},
                                                      {MICopyToPane, "CopyToPaneKey"},
                                                      {MICompare, "CompareKey"},
                                                      {MICompareContents, "CompareDeepKey"},
                                                      {MISelectMarked, "SelectMarkedKey"},
                                                      {MISynchronise, "SynchroniseKey"},
                                                      {MILinkPanes, "LinkPanesKey"},
                                                      {MISwapPanes, "SwapPanesKey"},
                                                      {MISameFolder, "SameFolderKey"},
                                                      {MINewTab, "NewTabKey"},
                                                      {MICloseTab, "CloseTabKey"},
                                                      {MIWorkspaces, "WorkspacesKey"},
                                                      {MIKeys, "KeysWindowKey"},
                                                      {MIFilter, "Filter"},
                                                      {MISearch, "Search"},
                                                      {MIRefresh, "Refresh"}};
  // The last three ids belong to the pane list and the others to the window; one lookup serves
  // both because the keymap holds them together.
  for (const auto& [item, id] : items) {
    // The first key, as menus show one.
    const QList<QKeySequence> keys = keyMap_.Keys(QString::fromLatin1(id));
    // A null item is passed over. An empty text is still set, so that a key shown earlier
    // disappears once the command has none.
    if (item) item->SetKeyText(keys.isEmpty() ? QString() : KeyMap::NativeText({keys.first()}));
  }
}

void TMain::ToggleHiddenItems() {
  // May move the active pane to a shown one first, so that the switch acts on a pane the user can
  // see.
  KeepActivePaneShown();
  if (activePane_) activePane_->SetShowHiddenItems(!activePane_->ShowHiddenItems());
}

void TMain::FocusPane(int number) {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  // Numbers count the shown panes, not the places in the grid: with two panes shown, 3 does
  // nothing. Testing for less than 1 first keeps a negative number out of the unsigned conversion.
  if (number < 1 || size_t(number) > shown.size()) return;
  TVirtualExplorerListviewEx* L = shown[size_t(number - 1)];
  // Marks the pane directly, without waiting for the focus change to do it.
  SetActivePane(L);
  L->setFocus(Qt::ShortcutFocusReason);
}

void TMain::CyclePane(int step) {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  if (shown.empty()) return;
  const auto at = std::find(shown.begin(), shown.end(), activePane_);
  const int n = int(shown.size());
  // When the active pane isn't among the shown ones, the start is chosen so that a step forward
  // lands on the first pane and a step back on the last.
  const int from = at == shown.end() ? (step > 0 ? -1 : 0) : int(at - shown.begin());
  // Adding n keeps the left side of % from going negative for a step of -1, and the final + 1
  // turns the index into a pane number. With three panes, going back from the first gives (0 - 1 +
  // 3) % 3 = 2, so pane 3.
  FocusPane((from + step + n) % n + 1);
}

void TMain::FocusActiveAddress() {
  KeepActivePaneShown();
  // activePane_ is only the list view; the address box beside it is found through the row of
  // kPanes that holds both.
  for (const TPaneMembers& p : kPanes)
    if (this->*p.LV == activePane_) (this->*p.CB)->FocusAddress();
}

void TMain::SetStatusLinesShown(bool shown) {
  statusLinesShown_ = shown;
  // Goes through kPanes and not ShownPanes(), so that a pane hidden now has the right setting when
  // a layout shows it again.
  for (const TPaneMembers& p : kPanes) (this->*p.LV)->SetStatusLineVisible(shown);
}
