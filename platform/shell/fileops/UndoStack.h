#pragma once
// The last operations and how to take each back: a copy (or link, or new
// item) by trashing what it made, a move or rename by moving back, a trash
// by restoring. A delete cannot be undone and is not recorded.
#include <QString>
#include <deque>
#include <optional>

#include "platform/shell/fileops/FileOpTypes.h"

class UndoStack {
 public:
  explicit UndoStack(int limit = 50) : limit_(limit) {}

  // Records what a finished operation did (also a cancelled one's part);
  // results of undoing are not recorded again.
  void Record(const FileOpResult& result);
  // An item made elsewhere (a document from a template by the New menu):
  // undone by moving it to the trash.
  void RecordNewItem(const QByteArray& path);
  bool CanUndo() const { return !entries_.empty(); }
  int Size() const { return int(entries_.size()); }
  // "Undo Copy of 3 items" for a menu.
  QString UndoText() const;
  // The operation that takes the last one back, removed from the stack.
  std::optional<FileOpRequest> TakeUndo();
  void Clear() { entries_.clear(); }

  // The request that takes `result` back; nothing when there is none.
  static std::optional<FileOpRequest> Inverse(const FileOpResult& result);

 private:
  struct Entry {
    QString text;
    FileOpRequest inverse;
  };
  int limit_;
  std::deque<Entry> entries_;
};
