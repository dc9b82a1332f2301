/*
 * Turns the result of a finished file operation into the request that takes it back, and keeps
 * such requests on two deques, undo and redo, newest at the back. Record labels a result, inverts
 * it and files the entry by the result's origin. A caller pops an entry with TakeUndo or TakeRedo,
 * and the result of running it has to come back through Record to appear on the other side.
 * Nothing here touches the disk or takes a lock: the entries are plain data, and calls from
 * several threads need ordering from outside.
 */
#include "platform/shell/fileops/UndoStack.h"

#include "platform/shell/core/FileName.h"

namespace {

QString KindName(const FileOpResult& result) {
  switch (result.kind) {
    case FileOpKind::Copy:
      return QStringLiteral("Copy");
    case FileOpKind::Move:
      return QStringLiteral("Move");
    case FileOpKind::Link:
      return QStringLiteral("Create Link");
    case FileOpKind::Rename:
      return QStringLiteral("Rename");
    case FileOpKind::Trash:
      return QStringLiteral("Move to Trash");
    case FileOpKind::Delete:
      return QStringLiteral("Delete");
    case FileOpKind::Restore:
      return QStringLiteral("Restore");
    case FileOpKind::BatchRename:
      return QStringLiteral("Rename");
    case FileOpKind::Sync:
      return QStringLiteral("Synchronise");
    case FileOpKind::Compress:
      return QStringLiteral("Compress");
    case FileOpKind::NewItem:
      switch (result.newItemKind) {
        case NewItemKind::Folder:
          return QStringLiteral("New Folder");
        case NewItemKind::Link:
          return QStringLiteral("New Link");
        default:
          return QStringLiteral("New Document");
      }
  }
  return {};
}

// Gathers the paths that Label counts, or names when there is just one. Moved and trashed items
// give their old path, so renaming a.txt to b.txt is labelled with “a.txt”. Replaced items are
// left out: one file copied over another still counts as one.
QList<QByteArray> Items(const FileOpResult& result) {
  QList<QByteArray> items = result.created;
  for (const auto& [from, to] : result.moved) items.append(from);
  for (const TrashedItem& t : result.trashed) items.append(t.originalPath);
  items += result.restored;
  items += result.removed;
  return items;
}

QString Quoted(const QByteArray& path) {
  return u'“' + DecodeFileName(BaseName(path)) + u'”';
}

}  // namespace

QString UndoStack::Label(const FileOpResult& result) {
  // A synchronisation is named by its two folders, which its request gives.
  if (result.kind == FileOpKind::Sync && !result.label.isEmpty()) return result.label;
  const QList<QByteArray> items = Items(result);
  const QString kind = KindName(result);
  if (items.size() == 1 && result.kind == FileOpKind::NewItem)
    return kind + u' ' + Quoted(items.first());
  if (items.size() == 1) return QStringLiteral("%1 of %2").arg(kind, Quoted(items.first()));
  return QStringLiteral("%1 of %2 items").arg(kind).arg(items.size());
}

std::optional<FileOpRequest> UndoStack::Inverse(const FileOpResult& result) {
  FileOpRequest inverse;
  inverse.expect = result.stamps;
  switch (result.kind) {
    case FileOpKind::Copy:
    case FileOpKind::Link:
    case FileOpKind::NewItem:
    case FileOpKind::Compress:
      if (result.created.isEmpty()) return std::nullopt;
      // To the trash rather than gone: an undo by mistake loses nothing.
      // What a Replace trashed comes back in its place.
      inverse.kind = FileOpKind::Trash;
      inverse.sources = result.created;
      inverse.restore = result.replaced;
      return inverse;
    case FileOpKind::Move:
    case FileOpKind::Rename:
      if (result.moved.isEmpty()) return std::nullopt;
      inverse.kind = FileOpKind::Move;
      // Back in the reverse order: a later move may sit inside an earlier one.
      for (auto it = result.moved.crbegin(); it != result.moved.crend(); ++it) {
        // Sources and targets pair up by index, so both grow in the same pass. If /a went to /b
        // and then /c/x to /b/x, the way back is /b/x to /c/x, then /b to /a; in the other order
        // /b/x would be gone before its turn.
        inverse.sources.append(it->second);
        inverse.targets.append(it->first);
      }
      inverse.restore = result.replaced;
      inverse.removeIfEmpty = result.madeDirs;
      // A move back that put replaced items back: done again, they go first.
      inverse.trashFirst = result.restored;
      return inverse;
    case FileOpKind::Trash:
    case FileOpKind::Restore:
      // What went to the trash comes back, and what came back goes again
      // (the undo of a Replace does both).
      if (result.trashed.isEmpty() && result.restored.isEmpty()) return std::nullopt;
      // One trashed item is enough to make this a Restore, which then also carries in its sources
      // the paths to trash. With two items trashed and one restored, the request is a Restore with
      // one source and two items to bring back; with only restored items it is a plain Trash.
      inverse.kind = result.trashed.isEmpty() ? FileOpKind::Trash : FileOpKind::Restore;
      inverse.sources = result.restored;
      inverse.restore = result.trashed;
      return inverse;
    case FileOpKind::Delete:
      return std::nullopt;
    case FileOpKind::BatchRename:
      // Back as one batch: names the batch traded are traded back, which
      // moves one at a time could not do.
      if (result.moved.isEmpty()) return std::nullopt;
      inverse.kind = FileOpKind::BatchRename;
      for (const auto& [from, to] : result.moved) {
        inverse.sources.append(to);
        // A bare name, not a path: the way back renames each item within the folder it is in now.
        // A batch that swapped a and b gives sources b, a with new names a, b.
        inverse.newNames.append(BaseName(from));
      }
      return inverse;
    case FileOpKind::Sync:
      // What it made (or put back) goes to the trash first, freeing the
      // places of what it trashed, which then comes back.
      if (result.created.isEmpty() && result.trashed.isEmpty() && result.restored.isEmpty())
        return std::nullopt;
      inverse.kind = FileOpKind::Sync;
      inverse.syncTrash = result.created + result.restored;
      inverse.restore = result.trashed;
      return inverse;
  }
  return std::nullopt;
}

// Trims from the front, so the oldest entries go first: at a limit of 50, the 51st push drops the
// first entry. A limit of 0 drops the new entry as well.
void UndoStack::Push(std::deque<Entry>& side, Entry entry, int limit) {
  side.push_back(std::move(entry));
  while (int(side.size()) > limit) side.pop_front();
}

void UndoStack::Record(const FileOpResult& result) {
  const bool user = result.origin == FileOpOrigin::User;
  // The result of an undo or redo keeps the label it carries. Computed afresh, an undone copy
  // would be listed as “Move to Trash”, as that is the kind of its inverse.
  const QString label = user || result.label.isEmpty() ? Label(result) : result.label;
  if (user && result.kind == FileOpKind::Delete) {
    // A delete that removed nothing leaves both sides as they were, redo included.
    if (result.removed.isEmpty()) return;
    Entry barrier;
    barrier.label = label;
    barrier.barrier = true;
    barrier.why = result.removed.size() == 1
                      ? QStringLiteral("%1 was deleted for good: that cannot be undone.")
                            .arg(Quoted(result.removed.first()))
                      : QStringLiteral("%1 items were deleted for good: that cannot be undone.")
                            .arg(result.removed.size());
    Push(undo_, std::move(barrier), limit_);
    redo_.clear();
    return;
  }
  std::optional<FileOpRequest> inverse = Inverse(result);
  // With nothing to take back, as when a copy created no items, this returns before the redo side
  // is cleared, so earlier redos stay available.
  if (!inverse) return;
  inverse->label = label;
  Entry entry{label, std::move(*inverse), false, {}};
  switch (result.origin) {
    case FileOpOrigin::User:
      // The origin set on the request decides where its own result is filed later, which is how an
      // entry travels between the two sides. Only a user's operation clears redo; an undo or redo
      // must not, or undoing three steps would leave just one to redo.
      entry.request.origin = FileOpOrigin::Undo;
      Push(undo_, std::move(entry), limit_);
      redo_.clear();
      break;
    case FileOpOrigin::Undo:
      entry.request.origin = FileOpOrigin::Redo;
      Push(redo_, std::move(entry), limit_);
      break;
    case FileOpOrigin::Redo:
      entry.request.origin = FileOpOrigin::Undo;
      Push(undo_, std::move(entry), limit_);
      break;
  }
}

QString UndoStack::UndoText() const {
  return undo_.empty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + undo_.back().label;
}

QString UndoStack::RedoText() const {
  return redo_.empty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + redo_.back().label;
}

// The entry leaves the history before it is run, so one whose run yields no inverse is on neither
// side afterwards. A barrier is popped like any other entry, and the caller has to check for it,
// as its request is empty.
std::optional<UndoStack::Entry> UndoStack::TakeUndo() {
  if (undo_.empty()) return std::nullopt;
  Entry e = std::move(undo_.back());
  undo_.pop_back();
  return e;
}

std::optional<UndoStack::Entry> UndoStack::TakeRedo() {
  if (redo_.empty()) return std::nullopt;
  Entry e = std::move(redo_.back());
  redo_.pop_back();
  return e;
}

void UndoStack::Clear() {
  undo_.clear();
  redo_.clear();
}
