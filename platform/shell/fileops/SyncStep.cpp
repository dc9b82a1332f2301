// Two folders made alike as one operation. Nothing is replaced or deleted
// for good: an item that a newer one replaces, and an extra that is
// deleted, go to the trash first, so that the whole synchronisation is
// undone in one step (what it made goes to the trash, what it trashed comes
// back).
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOpSteps.h"
#include "platform/shell/fileops/Trash.h"

namespace {

QString SyncItemName(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

}  // namespace

void RunSync(FileOpContext& ctx, const FileOpRequest& request) {
  FileOpResult& result = ctx.Result();
  if (request.sources.size() != request.targets.size()) {
    result.refused = QStringLiteral("The synchronisation was not made: its copies are incomplete.");
    return;
  }
  TrashCan trash(ctx.Env().fs, ctx.Env().homeTrash);
  ctx.Progress().SetTotals(request.syncTrash.size() + request.restore.size(), 0);
  for (const QByteArray& path : request.syncTrash) {
    if (ctx.Stop()) return;
    ctx.Progress().SetCurrent(path);
    struct stat st;
    if (ctx.Fs().Lstat(path, &st) == -ENOENT) {
      ctx.Progress().AddFile();
      continue;  // gone already: nothing is in the way
    }
    for (;;) {
      TrashedItem item;
      const int r = trash.Trash(path, &item);
      if (r == 0) {
        result.trashed.append(item);
        break;
      }
      if (r == -EXDEV) {
        // The copy that follows asks before it replaces what stays.
        result.errors.append(
            QStringLiteral("“%1” could not go to the trash: its disk has no trash folder.")
                .arg(SyncItemName(path)));
        break;
      }
      if (ctx.AskError(QStringLiteral("move to the trash"), path, r) != FileOpAnswer::Retry) break;
    }
    if (result.cancelled) return;
    ctx.Progress().AddFile();
  }
  for (const TrashedItem& item : request.restore) {
    if (ctx.Stop()) return;
    for (;;) {
      QByteArray restored;
      const int r = trash.Restore(item, {}, &restored);
      if (r == 0) {
        result.restored.append(restored);
        break;
      }
      if (r == -EEXIST) {
        // Never over what took its place meanwhile.
        result.errors.append(QStringLiteral("“%1” was not put back: another item has its name now.")
                                 .arg(SyncItemName(item.originalPath)));
        break;
      }
      if (ctx.AskError(QStringLiteral("restore"), item.originalPath, r) != FileOpAnswer::Retry)
        break;
    }
    if (result.cancelled) return;
    ctx.Progress().AddFile();
  }
  if (request.sources.isEmpty()) return;
  // The copies, each to its own place; the engine writes every file under
  // a temporary name first and asks about a name that is still taken.
  FileOpRequest copies;
  copies.kind = FileOpKind::Copy;
  copies.sources = request.sources;
  copies.targets = request.targets;
  CopyEngine(ctx, FileOpKind::Copy).Run(copies);
}
