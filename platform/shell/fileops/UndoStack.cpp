#include "platform/shell/fileops/UndoStack.h"

namespace {

QString KindName(FileOpKind kind) {
  switch (kind) {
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
    case FileOpKind::NewFolder:
      return QStringLiteral("New Folder");
    default:
      return {};
  }
}

QString Items(qsizetype n) {
  return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
}

}  // namespace

std::optional<FileOpRequest> UndoStack::Inverse(const FileOpResult& result) {
  FileOpRequest inverse;
  inverse.fromUndo = true;
  switch (result.kind) {
    case FileOpKind::Copy:
    case FileOpKind::Link:
    case FileOpKind::NewFolder:
      if (result.created.isEmpty()) return std::nullopt;
      // To the trash rather than gone: an undo by mistake loses nothing.
      inverse.kind = FileOpKind::Trash;
      inverse.sources = result.created;
      return inverse;
    case FileOpKind::Move:
    case FileOpKind::Rename:
      if (result.moved.isEmpty()) return std::nullopt;
      inverse.kind = FileOpKind::Move;
      // Back in the reverse order: a later move may sit inside an earlier one.
      for (auto it = result.moved.crbegin(); it != result.moved.crend(); ++it) {
        inverse.sources.append(it->second);
        inverse.targets.append(it->first);
      }
      return inverse;
    case FileOpKind::Trash:
      if (result.trashed.isEmpty()) return std::nullopt;
      inverse.kind = FileOpKind::Restore;
      inverse.restore = result.trashed;
      return inverse;
    case FileOpKind::Delete:
    case FileOpKind::Restore:
      return std::nullopt;
  }
  return std::nullopt;
}

void UndoStack::Record(const FileOpResult& result) {
  if (result.fromUndo) return;
  auto inverse = Inverse(result);
  if (!inverse) return;
  const qsizetype n = std::max({result.created.size(), result.moved.size(), result.trashed.size()});
  entries_.push_back(
      {QStringLiteral("Undo %1 of %2").arg(KindName(result.kind), Items(n)), std::move(*inverse)});
  while (int(entries_.size()) > limit_) entries_.pop_front();
}

void UndoStack::RecordNewItem(const QByteArray& path) {
  FileOpResult result;
  result.kind = FileOpKind::NewFolder;
  result.created = {path};
  auto inverse = Inverse(result);
  entries_.push_back({QStringLiteral("Undo New Item"), std::move(*inverse)});
  while (int(entries_.size()) > limit_) entries_.pop_front();
}

QString UndoStack::UndoText() const {
  return entries_.empty() ? QStringLiteral("Undo") : entries_.back().text;
}

std::optional<FileOpRequest> UndoStack::TakeUndo() {
  if (entries_.empty()) return std::nullopt;
  FileOpRequest request = std::move(entries_.back().inverse);
  entries_.pop_back();
  return request;
}
