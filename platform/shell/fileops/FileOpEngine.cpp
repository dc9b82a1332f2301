#include "platform/shell/fileops/FileOpEngine.h"

#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOpContext.h"
#include "platform/shell/fileops/FileOpSteps.h"
#include "platform/shell/fileops/Trash.h"
#include "platform/shell/locations/LocationOperations.h"

namespace {

QString EngineItemName(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

void RunRename(FileOpContext& ctx, const FileOpRequest& request) {
  FileOpResult& result = ctx.Result();
  if (request.sources.size() != 1) {
    result.refused = QStringLiteral("Only one item can be renamed at a time.");
    return;
  }
  const QByteArray& src = request.sources.first();
  if (const QString bad = NameProblem(request.newName); !bad.isEmpty()) {
    result.refused = QStringLiteral("“%1” was not renamed. %2").arg(EngineItemName(src), bad);
    return;
  }
  const QByteArray target = JoinPath(ParentPath(src), request.newName);
  if (target == src) return;
  ctx.Progress().SetTotals(1, 0);
  for (;;) {
    // Never over another item: a rename that would replace is refused.
    int r = ctx.Fs().Rename(src, target, true);
    if (r == -EEXIST) {
      // A change of case only, on a file system that ignores case: the
      // "existing" item is the item itself.
      struct stat a {
      }, b{};
      if (ctx.Fs().Lstat(src, &a) == 0 && ctx.Fs().Lstat(target, &b) == 0 && a.st_dev == b.st_dev &&
          a.st_ino == b.st_ino)
        r = ctx.Fs().Rename(src, target, false);
    }
    if (r == 0) {
      ctx.Progress().Changed(src);
      ctx.Progress().Changed(target);
      result.moved.append({src, target});
      ctx.Progress().AddFile();
      return;
    }
    switch (-r) {
      case EEXIST:
        result.refused = QStringLiteral("“%1” was not renamed: an item named “%2” already exists.")
                             .arg(EngineItemName(src), EngineItemName(target));
        return;
      case ENOENT:
        result.refused = QStringLiteral("“%1” no longer exists.").arg(EngineItemName(src));
        return;
      case EACCES:
      case EPERM:
      case EROFS:
      case ENAMETOOLONG:
      case EINVAL:
      case EILSEQ:
        // Trying again cannot mend the name or the place.
        result.refused = QStringLiteral("“%1” could not be renamed to “%2”: %3")
                             .arg(EngineItemName(src), EngineItemName(target), ErrorText(r));
        return;
    }
    if (ctx.AskError(QStringLiteral("rename"), src, r) != FileOpAnswer::Retry) return;
  }
}

// Removes a tree for good, links as links. False when something stayed.
bool RemoveTree(FileOpContext& ctx, const QByteArray& path) {
  if (ctx.Stop()) return false;
  FileSystem& fs = ctx.Fs();
  struct stat st;
  int r = fs.Lstat(path, &st);
  if (r == -ENOENT) return true;
  ctx.Progress().SetCurrent(path);
  bool whole = true;
  if (r == 0 && S_ISDIR(st.st_mode)) {
    QList<QByteArray> names;
    for (;;) {
      names.clear();
      r = fs.ListDir(path, &names);
      if (r == 0) break;
      const auto answer = ctx.AskError(QStringLiteral("read the folder"), path, r);
      if (answer != FileOpAnswer::Retry) return false;
    }
    for (const QByteArray& name : names) {
      whole = RemoveTree(ctx, JoinPath(path, name)) && whole;
      if (ctx.Result().cancelled) return false;
    }
    if (!whole) return false;
  }
  for (;;) {
    r = (r == 0 && S_ISDIR(st.st_mode)) ? fs.Rmdir(path) : fs.Unlink(path);
    if (r == 0 || r == -ENOENT) {
      if (!S_ISDIR(st.st_mode)) ctx.Progress().AddFile();
      return true;
    }
    const auto answer = ctx.AskError(QStringLiteral("delete"), path, r);
    if (answer != FileOpAnswer::Retry) return false;
    r = fs.Lstat(path, &st);
  }
}

void RunDelete(FileOpContext& ctx, const FileOpRequest& request) {
  ctx.Progress().SetTotals(request.sources.size(), 0);
  for (const QByteArray& path : request.sources) {
    if (path.isEmpty() || CleanPath(path) == "/") {
      ctx.Result().errors.append(QStringLiteral("The root folder cannot be deleted."));
      continue;
    }
    // What goes goes for good: the history says so instead of undoing
    // something older.
    const qint64 before = ctx.Progress().Current().filesDone;
    struct stat st;
    const bool existed = ctx.Fs().Lstat(path, &st) == 0;
    RemoveTree(ctx, path);
    if (existed &&
        (ctx.Fs().Lstat(path, &st) != 0 || ctx.Progress().Current().filesDone > before)) {
      ctx.Progress().Changed(path);
      ctx.Result().removed.append(path);
    }
    if (ctx.Result().cancelled) return;
  }
}

// Moves `paths` to the trash, noting each in `into`.
void RunTrash(FileOpContext& ctx, const QList<QByteArray>& paths, QList<TrashedItem>* into) {
  TrashCan trash(ctx.Env().fs, ctx.Env().homeTrash);
  for (const QByteArray& path : paths) {
    if (ctx.Stop()) return;
    ctx.Progress().SetCurrent(path);
    for (;;) {
      TrashedItem item;
      const int r = trash.Trash(path, &item);
      if (r == 0) {
        ctx.Progress().Changed(path);
        into->append(item);
        break;
      }
      if (r == -EXDEV) {
        // No trash folder may be made on that disk.
        ctx.Result().errors.append(
            QStringLiteral("“%1” cannot be moved to the trash: its disk has no trash folder. "
                           "Delete it instead if it should go.")
                .arg(EngineItemName(path)));
        break;
      }
      if (ctx.AskError(QStringLiteral("move to the trash"), path, r) != FileOpAnswer::Retry) break;
    }
    if (ctx.Result().cancelled) return;
    ctx.Progress().AddFile();
  }
}

void RunRestore(FileOpContext& ctx, const QList<TrashedItem>& items) {
  TrashCan trash(ctx.Env().fs, ctx.Env().homeTrash);
  for (const TrashedItem& item : items) {
    if (ctx.Stop()) return;
    QByteArray as;
    for (;;) {
      QByteArray restored;
      const int r = trash.Restore(item, as, &restored);
      if (r == 0) {
        ctx.Progress().Changed(restored);
        ctx.Result().restored.append(restored);
        break;
      }
      if (r == -EEXIST) {
        // Something new took its place meanwhile: keep both or leave it.
        struct stat s {
        }, t{};
        ctx.Fs().Lstat(item.trashDir + "/files/" + item.name, &s);
        ctx.Fs().Lstat(item.originalPath, &t);
        const auto answer =
            ctx.AskConflict(item.trashDir + "/files/" + item.name, item.originalPath, s, t);
        if (answer == FileOpAnswer::KeepBoth || answer == FileOpAnswer::Replace) {
          // Restoring never replaces: a "Replace" keeps both as well.
          as = UniqueName(ctx.Fs(), ParentPath(item.originalPath), BaseName(item.originalPath),
                          S_ISDIR(s.st_mode));
          continue;
        }
        break;
      }
      if (ctx.AskError(QStringLiteral("restore"), item.originalPath, r) != FileOpAnswer::Retry)
        break;
    }
    if (ctx.Result().cancelled) return;
    ctx.Progress().AddFile();
  }
}

// A move back (undo) leaves the folders the move made for part of a folder
// empty: they go, deepest first, when nothing else came into them.
void RemoveEmptyFolders(FileOpContext& ctx, const QList<QByteArray>& dirs) {
  for (const QByteArray& dir : dirs) ctx.Fs().Rmdir(dir);
}

}  // namespace

FileOpResult RunFileOperation(const FileOpRequest& request, FileOpEnv& env) {
  FileOpResult result;
  result.kind = request.kind;
  result.origin = request.origin;
  result.label = request.label;
  FileOpContext ctx(env, result);
  if (request.origin != FileOpOrigin::User && !StillAsLeft(ctx, request)) {
    ctx.Progress().Finish();
    return result;
  }
  // A location beyond the local disk on either side: GIO does the work.
  if (IsLocationOperation(request)) {
    RunLocationOperation(ctx, request);
    TakeStamps(ctx, result);
    ctx.Progress().Finish();
    return result;
  }
  switch (request.kind) {
    case FileOpKind::Copy:
    case FileOpKind::Link:
      CopyEngine(ctx, request.kind, request.keepAll).Run(request);
      break;
    case FileOpKind::Move:
      // A move that replaced, done again: what it replaced goes first.
      RunTrash(ctx, request.trashFirst, &result.replaced);
      if (!result.cancelled && result.errors.isEmpty()) CopyEngine(ctx, request.kind).Run(request);
      RemoveEmptyFolders(ctx, request.removeIfEmpty);
      if (!result.cancelled) RunRestore(ctx, request.restore);
      break;
    case FileOpKind::Rename:
      RunRename(ctx, request);
      break;
    case FileOpKind::NewItem:
      RunNewItem(ctx, request);
      break;
    case FileOpKind::Delete:
      RunDelete(ctx, request);
      break;
    case FileOpKind::Trash:
    case FileOpKind::Restore:
      // Both ways of an undone Replace: one item to the trash, the other back.
      ctx.Progress().SetTotals(request.sources.size() + request.restore.size(), 0);
      RunTrash(ctx, request.sources, &result.trashed);
      if (!result.cancelled) RunRestore(ctx, request.restore);
      break;
    case FileOpKind::BatchRename:
      RunBatchRename(ctx, request);
      break;
    case FileOpKind::Sync:
      RunSync(ctx, request);
      break;
    case FileOpKind::Compress:
      RunCompress(ctx, request);
      break;
  }
  TakeStamps(ctx, result);
  ctx.Progress().Finish();
  return result;
}
