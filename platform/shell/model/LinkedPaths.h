#pragma once
// Linked browsing: where a pane linked to another goes when that one moves.
// Entering a sub-folder (one level or several) takes the linked pane into
// the sub-folder of the same relative path; going up takes it up as many
// levels. Any other move (another disk, a bookmark) takes it nowhere.
// Raw paths, widget-free.
#include <QByteArray>

struct LinkedStep {
  enum Kind { None, Enter, Up };
  Kind kind = None;
  QByteArray rel;  // Enter: the path below the folder left ("sub", "sub/deeper")
  int levels = 0;  // Up: how many
};

// The step from the folder `from` to the folder `to`.
LinkedStep LinkedStepOf(const QByteArray& from, const QByteArray& to);
// Where a pane showing `folder` goes for that step; empty: nowhere (up from
// the root, or no step).
QByteArray LinkedTarget(const QByteArray& folder, const LinkedStep& step);
