#pragma once
// The keys of a pane's list: one table that the list's key handling looks
// up and the keys window lists. Each key runs a pane command (the pane's
// commands do the work; see ListviewItems.cpp).
#include <QKeyCombination>
#include <QString>
#include <vector>

enum class TListCommand {
  Open,
  Up,
  Back,
  Forward,
  Rename,
  Refresh,
  Copy,
  Cut,
  Paste,
  Trash,
  Delete,
  Undo,
  Redo,
  SelectAll,
  Properties,
  ClearMessage,
  RenameSeveral,
  CalculateSizes,
  Terminal,
  NewFolder,
  OpenWithEditor,
  Filter,
  Search,
};

struct TListKey {
  TListCommand command;
  QKeyCombination key;  // none (Key 0): the command has no key by default
  const char* title;    // what the command does, as the keys window says it
};

// Every key of a pane's list, one row per key; a command may have several.
const std::vector<TListKey>& ListKeys();
// The command's name in the settings file's keys ("Open", "NewFolder").
QString ListCommandName(TListCommand command);
// The command of that name, false when there is none.
bool ListCommandOfName(const QString& name, TListCommand* command);
// The command of a key pressed with these modifiers (keypad ignored), or
// none.
const TListKey* FindListKey(int key, Qt::KeyboardModifiers modifiers);
