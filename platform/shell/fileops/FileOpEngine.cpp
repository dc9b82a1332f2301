#include "platform/shell/fileops/FileOpEngine.h"

#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOpContext.h"
#include "platform/shell/fileops/Trash.h"

namespace {

QString Name(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

// A name the user typed: one component, not "." or "..".
QString BadName(const QByteArray& name) {
  if (name.isEmpty()) return QStringLiteral("A name cannot be empty.");
  if (name.contains('/')) return QStringLiteral("A name cannot contain “/”.");
  if (name == "." || name == "..")
    return QStringLiteral("“%1” is not allowed as a name.").arg(Name(name));
  if (name.size() > 255) return QStringLiteral("The name is too long for this file system.");
  return {};
}

void RunRename(FileOpContext& ctx, const FileOpRequest& request) {
  FileOpResult& result = ctx.Result();
  if (request.sources.size() != 1) {
    result.refused = QStringLiteral("Only one item can be renamed at a time.");
    return;
  }
  const QByteArray& src = request.sources.first();
  if (const QString bad = BadName(request.newName); !bad.isEmpty()) {
    result.refused = bad;
    return;
  }
  const QByteArray target = JoinPath(ParentPath(src), request.newName);
  if (target == src) return;
  for (;;) {
    // Never over another item: a rename that would replace is refused.
    const int r = ctx.Fs().Rename(src, target, true);
    if (r == 0) {
      result.moved.append({src, target});
      return;
    }
    if (r == -EEXIST) {
      result.refused = QStringLiteral("An item named “%1” already exists.").arg(Name(target));
      return;
    }
    if (ctx.AskError(QStringLiteral("rename"), src, r) != FileOpAnswer::Retry) return;
  }
}

void RunNewFolder(FileOpContext& ctx, const FileOpRequest& request) {
  FileOpResult& result = ctx.Result();
  if (const QString bad = BadName(request.newName); !bad.isEmpty()) {
    result.refused = bad;
    return;
  }
  QByteArray name = request.newName;
  for (;;) {
    const QByteArray target = JoinPath(request.destDir, name);
    const int r = ctx.Fs().Mkdir(target, 0777);  // the umask decides
    if (r == 0) {
      result.created.append(target);
      return;
    }
    if (r == -EEXIST) {
      name = UniqueName(ctx.Fs(), request.destDir, request.newName, true);
      continue;
    }
    if (ctx.AskError(QStringLiteral("create"), target, r) != FileOpAnswer::Retry) return;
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
    RemoveTree(ctx, path);
    if (ctx.Result().cancelled) return;
  }
}

void RunTrash(FileOpContext& ctx, const FileOpRequest& request) {
  TrashCan trash(ctx.Env().fs, ctx.Env().homeTrash);
  ctx.Progress().SetTotals(request.sources.size(), 0);
  for (const QByteArray& path : request.sources) {
    if (ctx.Stop()) return;
    ctx.Progress().SetCurrent(path);
    for (;;) {
      TrashedItem item;
      const int r = trash.Trash(path, &item);
      if (r == 0) {
        ctx.Result().trashed.append(item);
        break;
      }
      if (r == -EXDEV) {
        // No trash folder may be made on that disk.
        ctx.Result().errors.append(
            QStringLiteral("“%1” cannot be moved to the trash: its disk has no trash folder. "
                           "Delete it instead if it should go.")
                .arg(Name(path)));
        break;
      }
      if (ctx.AskError(QStringLiteral("move to the trash"), path, r) != FileOpAnswer::Retry) break;
    }
    if (ctx.Result().cancelled) return;
    ctx.Progress().AddFile();
  }
}

void RunRestore(FileOpContext& ctx, const FileOpRequest& request) {
  TrashCan trash(ctx.Env().fs, ctx.Env().homeTrash);
  ctx.Progress().SetTotals(request.restore.size(), 0);
  for (const TrashedItem& item : request.restore) {
    if (ctx.Stop()) return;
    QByteArray as;
    for (;;) {
      QByteArray restored;
      const int r = trash.Restore(item, as, &restored);
      if (r == 0) {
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

}  // namespace

FileOpResult RunFileOperation(const FileOpRequest& request, FileOpEnv& env) {
  FileOpResult result;
  result.kind = request.kind;
  result.fromUndo = request.fromUndo;
  FileOpContext ctx(env, result);
  switch (request.kind) {
    case FileOpKind::Copy:
    case FileOpKind::Move:
    case FileOpKind::Link:
      CopyEngine(ctx, request.kind).Run(request);
      break;
    case FileOpKind::Rename:
      RunRename(ctx, request);
      break;
    case FileOpKind::NewFolder:
      RunNewFolder(ctx, request);
      break;
    case FileOpKind::Delete:
      RunDelete(ctx, request);
      break;
    case FileOpKind::Trash:
      RunTrash(ctx, request);
      break;
    case FileOpKind::Restore:
      RunRestore(ctx, request);
      break;
  }
  ctx.Progress().Finish();
  return result;
}
