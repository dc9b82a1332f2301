#pragma once
// The window's own keys: one table that makes the window's shortcuts and
// that the keys window lists, beside the pane list's keys (ListviewKeys.h).
#include <QKeySequence>
#include <QList>
#include <vector>

class TMain;

struct TWindowKey {
  const char* name;  // the shortcut's object name
  const char* title;
  QList<QKeySequence> keys;
  // What the key does; `index` is the key's place in `keys`.
  void (*act)(TMain* window, int index);
};

const std::vector<TWindowKey>& WindowKeys();
