#pragma once
// The history of file operations and how to take each back, or do it again:
// a copy (or link, or new item) is undone by moving what it made to the
// trash, a move or rename by moving back, a trash by restoring; what a
// Replace moved to the trash is put back in its place. Nothing an undo
// moves is ever deleted for good. A move stopped half-way is undone for
// the part it did, and the folders it made for that part go. An undo or redo acts only on items
// that still look as the operation left them (ItemStamp), and refuses,
// naming the item, otherwise.
//
// A delete cannot be undone. It is a barrier in the history: the next undo
// says so and takes nothing back; only the undo after that reaches the
// operation before the delete. A new operation clears what could be redone.
#include <QString>
#include <deque>
#include <optional>

#include "platform/shell/fileops/FileOpTypes.h"

class UndoStack {
 public:
  explicit UndoStack(int limit = 50) : limit_(limit) {}

  // Records what a finished operation did (also a cancelled one's part):
  // a user's operation goes on the undo side (clearing the redo side), an
  // undo's result on the redo side, a redo's on the undo side.
  void Record(const FileOpResult& result);

  struct Entry {
    QString label;          // "Copy of 3 items"
    FileOpRequest request;  // what undoes (or redoes) it; none for a barrier
    bool barrier = false;   // a delete: nothing to take back
    QString why;            // for a barrier: what went for good
  };
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  int Size() const { return int(undo_.size()); }
  // "Undo Copy of 3 items", "Redo Rename of “a.txt”"; "Undo", "Redo" when
  // there is nothing (a barrier: "Undo Delete of 2 items").
  QString UndoText() const;
  QString RedoText() const;
  // The last entry, taken off its side.
  std::optional<Entry> TakeUndo();
  std::optional<Entry> TakeRedo();
  void Clear();

  // The request that takes `result` back; nothing when there is none. It
  // expects the items as `result` left them.
  static std::optional<FileOpRequest> Inverse(const FileOpResult& result);
  // "Copy of 3 items", "Move to Trash of “a.txt”", "New Folder “x”".
  static QString Label(const FileOpResult& result);

 private:
  static void Push(std::deque<Entry>& side, Entry entry, int limit);
  int limit_;
  std::deque<Entry> undo_, redo_;
};
