/*
 * Holds the table that ties the pane's commands to their keys and descriptions, and searches it by
 * key or by command name. The names are fixed words that turn a command into text and back, so
 * they must stay the same wherever they are used; the item menu passes several of them to
 * KeysShown. Both searches run from the top and stop at the first match, so the order of the rows
 * counts if two share a key. The table is constant once built.
 */
#include "platform/shell/view/ListviewKeys.h"

// Built on the first call and kept until the program ends, so references to it and pointers to its
// rows stay valid.
const std::vector<TListKey>& ListKeys() {
  using C = TListCommand;
  // A command may have several rows, one for each key. Qt tells Return from the keypad's Enter, so
  // commands on that key need both. A combined value of 0 means no key: the row is there for its
  // name and description.
  static const std::vector<TListKey> keys{
      {C::Open, QKeyCombination(Qt::Key_Return), "Open the selected items"},
      {C::Open, QKeyCombination(Qt::Key_Enter), "Open the selected items"},
      {C::Up, QKeyCombination(Qt::Key_Backspace), "Up one folder"},
      {C::Up, QKeyCombination(Qt::AltModifier, Qt::Key_Up), "Up one folder"},
      {C::Back, QKeyCombination(Qt::AltModifier, Qt::Key_Left), "The folder shown before"},
      {C::Forward, QKeyCombination(Qt::AltModifier, Qt::Key_Right), "The folder shown after"},
      {C::Rename, QKeyCombination(Qt::Key_F2), "Rename the focused item"},
      {C::Refresh, QKeyCombination(Qt::Key_F5), "Read the folder again"},
      {C::Copy, QKeyCombination(Qt::ControlModifier, Qt::Key_C), "Copy"},
      {C::Cut, QKeyCombination(Qt::ControlModifier, Qt::Key_X), "Cut"},
      {C::Paste, QKeyCombination(Qt::ControlModifier, Qt::Key_V), "Paste"},
      {C::Trash, QKeyCombination(Qt::Key_Delete), "Move to the trash"},
      {C::Delete, QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete),
       "Delete for good (after asking)"},
      {C::Undo, QKeyCombination(Qt::ControlModifier, Qt::Key_Z), "Undo the last file operation"},
      {C::Redo, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
       "Redo what was undone"},
      {C::Redo, QKeyCombination(Qt::ControlModifier, Qt::Key_Y), "Redo what was undone"},
      {C::SelectAll, QKeyCombination(Qt::ControlModifier, Qt::Key_A), "Select every item"},
      {C::Properties, QKeyCombination(Qt::AltModifier, Qt::Key_Return), "Properties"},
      {C::Properties, QKeyCombination(Qt::AltModifier, Qt::Key_Enter), "Properties"},
      {C::ClearMessage, QKeyCombination(Qt::Key_Escape),
       "Stop listing a remote folder, close the pane's message, or stop calculating sizes"},
      {C::RenameSeveral, QKeyCombination(Qt::ShiftModifier, Qt::Key_F2),
       "Rename the selected items together"},
      {C::CalculateSizes, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Return),
       "Calculate the sizes of folders"},
      {C::CalculateSizes, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Enter),
       "Calculate the sizes of folders"},
      {C::Terminal, QKeyCombination(Qt::ShiftModifier, Qt::Key_F4),
       "Open a terminal in the pane's folder"},
      {C::NewFolder, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_N),
       "A new folder, its name open for editing"},
      {C::OpenWithEditor, QKeyCombination::fromCombined(0),
       "Open the selected files with the text editor"},
      {C::Filter, QKeyCombination(Qt::ControlModifier, Qt::Key_F),
       "Filter the items shown by name"},
      {C::Search, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F),
       "Search the folder and the folders in it"},
  };
  return keys;
}

// Gives the untranslated name of a command. A new command needs a case here and a row in the
// table, or ListCommandOfName cannot find it.
QString ListCommandName(TListCommand command) {
  using C = TListCommand;
  switch (command) {
    case C::Open:
      return QStringLiteral("Open");
    case C::Up:
      return QStringLiteral("Up");
    case C::Back:
      return QStringLiteral("Back");
    case C::Forward:
      return QStringLiteral("Forward");
    case C::Rename:
      return QStringLiteral("Rename");
    case C::Refresh:
      return QStringLiteral("Refresh");
    case C::Copy:
      return QStringLiteral("Copy");
    case C::Cut:
      return QStringLiteral("Cut");
    case C::Paste:
      return QStringLiteral("Paste");
    case C::Trash:
      return QStringLiteral("Trash");
    case C::Delete:
      return QStringLiteral("Delete");
    case C::Undo:
      return QStringLiteral("Undo");
    case C::Redo:
      return QStringLiteral("Redo");
    case C::SelectAll:
      return QStringLiteral("SelectAll");
    case C::Properties:
      return QStringLiteral("Properties");
    case C::ClearMessage:
      return QStringLiteral("ClearMessage");
    case C::RenameSeveral:
      return QStringLiteral("RenameSeveral");
    case C::CalculateSizes:
      return QStringLiteral("CalculateSizes");
    case C::Terminal:
      return QStringLiteral("Terminal");
    case C::NewFolder:
      return QStringLiteral("NewFolder");
    case C::OpenWithEditor:
      return QStringLiteral("OpenWithEditor");
    case C::Filter:
      return QStringLiteral("Filter");
    case C::Search:
      return QStringLiteral("Search");
  }
  // Reached only by a value outside the cases above; the result is then a null string.
  return {};
}

// Goes through the table, not the enumeration, so a command without a row is not found; this is
// why OpenWithEditor has one although it has no key. The comparison is case-sensitive, and on
// false the command is left untouched.
bool ListCommandOfName(const QString& name, TListCommand* command) {
  for (const TListKey& k : ListKeys())
    if (ListCommandName(k.command) == name) {
      *command = k.command;
      return true;
    }
  return false;
}

const TListKey* FindListKey(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad's Enter arrives with the keypad modifier set, while the table has none. Without
  // this line it would match no row; with it, Alt and keypad Enter is found as Alt+Enter,
  // Properties.
  const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
  // The modifiers must match exactly: Ctrl+Shift+Z finds Redo, never Undo. Rows without a key are
  // skipped, or an event with key 0 and no modifiers would match them.
  for (const TListKey& k : ListKeys())
    if (k.key.toCombined() != 0 && k.key.key() == key && k.key.keyboardModifiers() == mods)
      return &k;
  // Null means that no row has this key, so callers must test the result.
  return nullptr;
}
