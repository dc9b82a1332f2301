/*
 * Turns finished file operations into requests that reverse them and keeps these as a bounded
 * stack, newest at the back. Record and RecordNewItem build an entry through Inverse and drop the
 * oldest beyond limit_, UndoText names the newest, and TakeUndo hands it over for the caller to
 * run.
 */
#include "platform/shell/fileops/UndoStack.h"

namespace {

QString KindName(TFileOpKind kind) {
  switch (kind) {
    case TFileOpKind::Copy:
      return QStringLiteral("Copy");
    case TFileOpKind::Move:
      return QStringLiteral("Move");
    case TFileOpKind::Link:
      return QStringLiteral("Create Link");
    case TFileOpKind::Rename:
      return QStringLiteral("Rename");
    case TFileOpKind::Trash:
      return QStringLiteral("Move to Trash");
    case TFileOpKind::NewFolder:
      return QStringLiteral("New Folder");
    // Delete and Restore end here, but Inverse has no request for them, so Record never shows the
    // empty name.
    default:
      return {};
  }
}

QString Items(qsizetype n) {
  return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
}

}  // namespace

std::optional<TFileOpRequest> TUndoStack::Inverse(const TFileOpResult& result) {
  TFileOpRequest inverse;
  inverse.fromUndo = true;
  switch (result.kind) {
    case TFileOpKind::Copy:
    case TFileOpKind::Link:
    case TFileOpKind::NewFolder:
      // Nothing was made, so there is nothing to undo; the other kinds treat their empty lists
      // alike.
      if (result.created.isEmpty()) return std::nullopt;
      // To the trash rather than gone: an undo by mistake loses nothing.
      inverse.kind = TFileOpKind::Trash;
      inverse.sources = result.created;
      return inverse;
    case TFileOpKind::Move:
    case TFileOpKind::Rename:
      if (result.moved.isEmpty()) return std::nullopt;
      inverse.kind = TFileOpKind::Move;
      // Back in the reverse order: a later move may sit inside an earlier one.
      for (auto it = result.moved.crbegin(); it != result.moved.crend(); ++it) {
        // Each pair is (from, to), so the roles swap. Moves /a to /b, then /c to /b/c, are undone
        // as /b/c to /c, then /b to /a; the other order would take /b/c away along with /b.
        inverse.sources.append(it->second);
        inverse.targets.append(it->first);
      }
      return inverse;
    case TFileOpKind::Trash:
      if (result.trashed.isEmpty()) return std::nullopt;
      inverse.kind = TFileOpKind::Restore;
      inverse.restore = result.trashed;
      return inverse;
    case TFileOpKind::Delete:
    case TFileOpKind::Restore:
      return std::nullopt;
  }
  return std::nullopt;
}

void TUndoStack::Record(const TFileOpResult& result) {
  // Recording an undo would put its own inverse on top, and the next undo would just redo the
  // operation.
  if (result.fromUndo) return;
  auto inverse = Inverse(result);
  if (!inverse) return;
  // The count comes from the longest list, so it need not know which one this kind fills.
  const qsizetype n = std::max({result.created.size(), result.moved.size(), result.trashed.size()});
  entries_.push_back(
      {QStringLiteral("Undo %1 of %2").arg(KindName(result.kind), Items(n)), std::move(*inverse)});
  while (int(entries_.size()) > limit_) entries_.pop_front();
}

void TUndoStack::RecordNewItem(const QByteArray& path) {
  TFileOpResult result;
  // Any new item, file or link included, is passed off as a new folder, whose undo is a move to
  // the trash. The created list is not empty, so Inverse surely returns a request.
  result.kind = TFileOpKind::NewFolder;
  result.created = {path};
  auto inverse = Inverse(result);
  entries_.push_back({QStringLiteral("Undo New Item"), std::move(*inverse)});
  while (int(entries_.size()) > limit_) entries_.pop_front();
}

QString TUndoStack::UndoText() const {
  return entries_.empty() ? QStringLiteral("Undo") : entries_.back().text;
}

std::optional<TFileOpRequest> TUndoStack::TakeUndo() {
  if (entries_.empty()) return std::nullopt;
  // Moved out before pop_back destroys the entry. The entry is gone once taken, whatever becomes
  // of the request.
  TFileOpRequest request = std::move(entries_.back().inverse);
  entries_.pop_back();
  return request;
}
