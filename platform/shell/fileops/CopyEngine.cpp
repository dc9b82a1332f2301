// The walk of a copy, move or link: refusals, conflicts, folders, and the
// end of a move across disks. Files and links themselves: CopyFiles.cpp.
#include "platform/shell/fileops/CopyEngine.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/Metadata.h"

namespace {

// A move across disks flushes and removes sources after a top-level item
// once this much waits: one flush of the disk for many small items, yet
// not everything held twice until the very end.
constexpr size_t kFlushItems = 1000;
constexpr qint64 kFlushBytes = 256LL << 20;

QString ItemName(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

}  // namespace

CopyEngine::CopyEngine(FileOpContext& ctx, FileOpKind kind, bool keepAll)
    : ctx_(ctx),
      kind_(kind),
      move_(kind == FileOpKind::Move),
      keep_(move_ || keepAll),
      laneAllowed_(kind != FileOpKind::Link && ctx.Fs().ConcurrentUse()),
      journal_(ctx.Fs()),
      trash_(ctx.Env().fs, ctx.Env().homeTrash) {}

bool CopyEngine::IsTemporaryName(QByteArrayView name) {
  return temporaries::IsTemporaryName(name);
}

void CopyEngine::Run(const FileOpRequest& request) {
  RunItems(request);
  Drain();
  // Also after a cancel: what was copied whole is moved, the rest stays.
  FinishMoves(true);
}

void CopyEngine::RunItems(const FileOpRequest& request) {
  const bool explicitTargets = !request.targets.isEmpty();
  // Each source is looked at once for all that comes before its turn.
  std::vector<std::optional<struct stat>> seen(size_t(request.sources.size()));
  for (qsizetype i = 0; i < request.sources.size(); ++i) {
    struct stat st;
    if (ctx_.Fs().Lstat(request.sources[i], &st) == 0) seen[size_t(i)] = st;
  }
  if (!explicitTargets && Refused(request, seen)) return;

  struct stat dst {};
  bool dstKnown = !explicitTargets && ctx_.Fs().Stat(request.destDir, &dst) == 0;
  qint64 files = 0, bytes = 0;
  for (qsizetype i = 0; i < request.sources.size(); ++i) {
    if (!seen[size_t(i)]) continue;
    const struct stat& st = *seen[size_t(i)];
    // Moved back (undo): each to a folder of its own, which may be gone.
    if (move_ && explicitTargets) {
      QByteArray dir = ParentPath(request.targets[i]);
      dstKnown = ctx_.Fs().Stat(dir, &dst) == 0;
      while (!dstKnown && dir.size() > 1) {
        dir = ParentPath(dir);
        dstKnown = ctx_.Fs().Stat(dir, &dst) == 0;
      }
    }
    // A rename moves a whole tree at once: count it as one item.
    if (move_ && (!dstKnown || st.st_dev == dst.st_dev))
      ++files;
    else if (kind_ == FileOpKind::Link)
      ++files;
    else
      Count(request.sources[i], st, &files, &bytes);
    if (ctx_.Stop()) return;
  }
  ctx_.Progress().SetTotals(files, bytes);
  ctx_.Result().itemsTotal = files;

  for (qsizetype i = 0; i < request.sources.size(); ++i) {
    if (ctx_.Stop()) return;
    const QByteArray& src = request.sources[i];
    Step step;
    if (kind_ == FileOpKind::Link) {
      step = MakeLink(src, request.destDir);
    } else {
      struct stat sst {};
      int r = 0;
      if (seen[size_t(i)]) {
        sst = *seen[size_t(i)];
      } else {
        for (;;) {
          r = ctx_.Fs().Lstat(src, &sst);
          if (r == 0) break;
          if (ctx_.AskError(move_ ? QStringLiteral("move") : QStringLiteral("copy"), src, r) !=
              FileOpAnswer::Retry)
            break;
        }
      }
      if (r != 0) {
        if (ctx_.Result().cancelled) return;
        continue;
      }
      const QByteArray dir = explicitTargets ? ParentPath(request.targets[i]) : request.destDir;
      const QByteArray name = explicitTargets ? BaseName(request.targets[i]) : BaseName(src);
      if (explicitTargets) {
        // Putting items back (undo): their old folders may have gone with a
        // merge; make them again.
        struct stat dirSt;
        if (ctx_.Fs().Stat(dir, &dirSt) == -ENOENT) {
          QByteArray made;
          for (const QByteArray& part : dir.split('/')) {
            if (part.isEmpty()) continue;
            made += '/' + part;
            ctx_.Fs().Mkdir(made, 0755);
          }
        }
      }
      crossDevice_ = false;
      step = Transfer(src, sst, dir, name, false);
      if (crossDevice_ && !flushDirs_.contains(dir)) flushDirs_.append(dir);
    }
    if (step == Step::Cancelled) return;
    FinishMoves(false);
  }
}

bool CopyEngine::Refused(const FileOpRequest& request,
                         const std::vector<std::optional<struct stat>>& seen) {
  FileSystem& fs = ctx_.Fs();
  FileOpResult& result = ctx_.Result();
  struct stat dst;
  QByteArray dstReal;
  int r = fs.Stat(request.destDir, &dst);
  if (r == 0 && !S_ISDIR(dst.st_mode)) r = -ENOTDIR;
  if (r == 0) r = fs.RealPath(request.destDir, &dstReal);
  if (r != 0) {
    result.refused = QStringLiteral("The folder “%1” cannot be used: %2")
                         .arg(DecodeFileName(request.destDir), ErrorText(r));
    return true;
  }
  // Said at once, rather than asked item by item as each write fails.
  if (const int a = fs.Access(request.destDir, W_OK | X_OK); a == -EACCES || a == -EROFS) {
    result.refused = QStringLiteral("The folder “%1” is read-only: nothing can be added to it.")
                         .arg(DecodeFileName(request.destDir));
    return true;
  }
  if (kind_ == FileOpKind::Link) return false;
  // The folders the sources are in, resolved once each.
  QHash<QByteArray, QByteArray> parents;
  for (qsizetype i = 0; i < request.sources.size(); ++i) {
    if (!seen[size_t(i)]) continue;  // asked about when its turn comes
    const QByteArray& src = request.sources[i];
    const struct stat& sst = *seen[size_t(i)];
    const QByteArray parent = ParentPath(src);
    auto it = parents.find(parent);
    if (it == parents.end()) {
      QByteArray real;
      fs.RealPath(parent, &real);
      it = parents.insert(parent, real);
    }
    // Onto itself: only where it is already (another name of the same file
    // elsewhere is found when its turn comes).
    struct stat tst;
    if (*it == dstReal && fs.Lstat(JoinPath(request.destDir, BaseName(src)), &tst) == 0 &&
        tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) {
      result.refused =
          move_ ? QStringLiteral("“%1” is already in this folder.").arg(ItemName(src))
                : QStringLiteral("“%1” cannot be copied onto itself.").arg(ItemName(src));
      return true;
    }
    QByteArray srcReal;
    if (S_ISDIR(sst.st_mode) && fs.RealPath(src, &srcReal) == 0 &&
        (dstReal == srcReal || dstReal.startsWith(srcReal + '/') || srcReal == "/")) {
      result.refused =
          QStringLiteral("The folder “%1” cannot be %2 into itself.")
              .arg(ItemName(src), move_ ? QStringLiteral("moved") : QStringLiteral("copied"));
      return true;
    }
  }
  return false;
}

void CopyEngine::Count(const QByteArray& path, const struct stat& st, qint64* files,
                       qint64* bytes) {
  if (!S_ISDIR(st.st_mode)) {
    ++*files;
    if (S_ISREG(st.st_mode)) *bytes += st.st_size;
    return;
  }
  QList<QByteArray> names;
  if (ctx_.Fs().ListDir(path, &names) != 0) return;
  for (const QByteArray& name : names) {
    const QByteArray child = JoinPath(path, name);
    struct stat cst;
    if (ctx_.Fs().Lstat(child, &cst) == 0) Count(child, cst, files, bytes);
  }
}

void CopyEngine::SkipItem(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return;
  if (S_ISREG(st.st_mode)) ctx_.Progress().AddBytes(st.st_size);
  ctx_.Progress().AddFile();
}

CopyEngine::Step CopyEngine::Transfer(const QByteArray& src, const struct stat& sst,
                                      const QByteArray& dstDir, QByteArray name, bool dstDirIsNew) {
  // Someone took the name between our look and our rename: look again.
  for (;;) {
    const Step step = TransferOnce(src, sst, dstDir, name, dstDirIsNew);
    if (step != Step::Raced) return step;
    dstDirIsNew = false;
  }
}

CopyEngine::Step CopyEngine::TransferOnce(const QByteArray& src, const struct stat& sst,
                                          const QByteArray& dstDir, QByteArray name,
                                          bool dstDirIsNew) {
  FileSystem& fs = ctx_.Fs();
  FileOpResult& result = ctx_.Result();
  if (ctx_.Stop()) return Step::Cancelled;
  ctx_.Progress().SetCurrent(src);
  const bool isDir = S_ISDIR(sst.st_mode);
  QByteArray target = JoinPath(dstDir, name);
  bool replace = false, merge = false;

  // In a folder this job has just made, no name can be taken.
  while (!dstDirIsNew) {
    struct stat tst;
    const int r = fs.Lstat(target, &tst);
    if (r == -ENOENT) break;
    if (r != 0) {
      const auto answer = ctx_.AskError(QStringLiteral("write"), target, r);
      if (answer == FileOpAnswer::Retry) continue;
      if (answer == FileOpAnswer::Skip) SkipItem(sst);
      return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
    }
    if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) {
      result.errors.append(QStringLiteral("“%1” cannot be copied onto itself.").arg(ItemName(src)));
      SkipItem(sst);
      return Step::Skipped;
    }
    const bool replaceDeletes = !isDir && !S_ISDIR(tst.st_mode) && !Trashable(target, tst.st_dev);
    switch (ctx_.AskConflict(src, target, sst, tst, replaceDeletes)) {
      case FileOpAnswer::Skip:
        SkipItem(sst);
        return Step::Skipped;
      case FileOpAnswer::KeepBoth:
        name = UniqueName(fs, dstDir, name, isDir);
        target = JoinPath(dstDir, name);
        break;
      case FileOpAnswer::Replace:
        if (isDir && S_ISDIR(tst.st_mode)) {
          merge = true;
        } else if (isDir != S_ISDIR(tst.st_mode)) {
          // Replacing a folder by a file (or the other way) would throw
          // away a whole tree: never done on a "Replace".
          result.errors.append(QStringLiteral("“%1” was skipped: a %2 cannot replace a %3.")
                                   .arg(ItemName(src),
                                        isDir ? QStringLiteral("folder") : QStringLiteral("file"),
                                        isDir ? QStringLiteral("file") : QStringLiteral("folder")));
          SkipItem(sst);
          return Step::Skipped;
        } else {
          replace = true;
          // Another disk: a rename cannot do it, and would set the old file
          // aside for nothing.
          if (move_ && tst.st_dev != sst.st_dev) crossDevice_ = true;
        }
        break;
      default:
        return Step::Cancelled;
    }
    break;
  }

  if (move_ && !crossDevice_ && !merge) {
    for (;;) {
      const int r = Place(src, target, replace);
      if (r == 0) {
        ctx_.Progress().Changed(src);
        ctx_.Progress().Changed(target);
        result.moved.append({src, target});
        ++result.itemsDone;
        ctx_.Progress().AddFile();
        return Step::Done;
      }
      if (r == -EEXIST) return Step::Raced;
      if (r == -EXDEV) {
        crossDevice_ = true;
        break;
      }
      const auto answer = ctx_.AskError(QStringLiteral("move"), src, r, target);
      if (answer == FileOpAnswer::Retry) continue;
      return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
    }
  }

  Step step;
  if (isDir) {
    step = CopyDir(src, sst, target, merge);
  } else if (S_ISLNK(sst.st_mode)) {
    step = CopySymlink(src, sst, target, replace);
  } else if (S_ISREG(sst.st_mode)) {
    if (!replace && Queue(src, sst, target, !dstDirIsNew)) return Step::Queued;
    step = CopyFile(src, sst, target, replace);
  } else {
    result.errors.append(
        QStringLiteral("“%1” is a special file (a device, pipe or socket) and was not %2.")
            .arg(ItemName(src), move_ ? QStringLiteral("moved") : QStringLiteral("copied")));
    SkipItem(sst);
    return Step::Skipped;
  }
  if (move_ && crossDevice_) {
    // Its source goes once the copy is on the disk (folders: CopyDir).
    if (step == Step::Done && !isDir) NoteCopiedLeaf(src, target, sst.st_size);
    return step;
  }
  if (move_) {
    // A merge on one disk renamed what was inside; the folder is empty now.
    if (step == Step::Done) step = RemoveSource(src, true);
    return step;
  }
  if (step == Step::Done && !isDir) ++result.itemsDone;
  // Undo acts on the items this job put into folders that already were,
  // also on a folder it filled only in part before it stopped.
  struct stat made;
  if (!dstDirIsNew && !merge &&
      (step == Step::Done || step == Step::Partial ||
       (step == Step::Cancelled && isDir && fs.Lstat(target, &made) == 0)))
    result.created.append(target);
  return step;
}

CopyEngine::Step CopyEngine::MakeLink(const QByteArray& src, const QByteArray& dstDir) {
  struct stat sst {};
  sst.st_mode = S_IFLNK;
  QByteArray name = BaseName(src);
  // A link beside its item ("Create Link") is a new item: "Link to a.txt",
  // numbered when taken, never a question about the item itself.
  const bool beside = CleanPath(ParentPath(src)) == CleanPath(dstDir);
  if (beside) name = "Link to " + name;
  bool replace = false;
  for (;;) {
    if (ctx_.Stop()) return Step::Cancelled;
    struct stat tst;
    QByteArray target = JoinPath(dstDir, name);
    if (beside && ctx_.Fs().Lstat(target, &tst) == 0) {
      name = UniqueName(ctx_.Fs(), dstDir, name, false);
      target = JoinPath(dstDir, name);
    }
    if (ctx_.Fs().Lstat(target, &tst) == 0) {
      ctx_.Fs().Lstat(src, &sst);
      const bool replaceDeletes = !S_ISDIR(tst.st_mode) && !Trashable(target, tst.st_dev);
      switch (ctx_.AskConflict(src, target, sst, tst, replaceDeletes)) {
        case FileOpAnswer::Skip:
          ctx_.Progress().AddFile();
          return Step::Skipped;
        case FileOpAnswer::KeepBoth:
          name = UniqueName(ctx_.Fs(), dstDir, name, false);
          target = JoinPath(dstDir, name);
          break;
        case FileOpAnswer::Replace:
          if (S_ISDIR(tst.st_mode)) {
            ctx_.Result().errors.append(
                QStringLiteral("“%1” was skipped: a link cannot replace a folder.")
                    .arg(ItemName(src)));
            return Step::Skipped;
          }
          replace = true;
          break;
        default:
          return Step::Cancelled;
      }
    }
    const Step step = PlaceSymlink(src, nullptr, target, replace, src);
    if (step == Step::Raced) continue;
    if (step == Step::Done) {
      ctx_.Progress().Changed(target);
      ctx_.Result().created.append(target);
      ++ctx_.Result().itemsDone;
      ctx_.Progress().AddFile();
    }
    return step;
  }
}

CopyEngine::Step CopyEngine::CopyDir(const QByteArray& src, const struct stat& sst,
                                     const QByteArray& target, bool merge) {
  FileSystem& fs = ctx_.Fs();
  if (!merge) {
    for (;;) {
      // Owner-writable while it fills; the rest of its mode comes at the
      // end. A new copy gets the umask (or the folder's default ACL) now.
      const int r = fs.Mkdir(target, keep_ ? 0700 : metadata::NewCopyMode(sst) | 0700);
      if (r == 0) {
        ctx_.Progress().Changed(target);
        break;
      }
      if (r == -EEXIST) return Step::Raced;
      const auto answer = ctx_.AskError(QStringLiteral("create the folder"), target, r);
      if (answer == FileOpAnswer::Retry) continue;
      return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
    }
  }
  QList<QByteArray> names;
  for (;;) {
    const int r = fs.ListDir(src, &names);
    if (r == 0) break;
    names.clear();
    const auto answer = ctx_.AskError(QStringLiteral("read the folder"), src, r);
    if (answer == FileOpAnswer::Retry) continue;
    if (!merge) fs.Rmdir(target);
    return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
  }
  Step step = Step::Done;
  bool partial = false;
  bool* const outer = std::exchange(partial_, &partial);
  for (const QByteArray& name : names) {
    const QByteArray child = JoinPath(src, name);
    struct stat cst;
    int r;
    for (;;) {
      r = fs.Lstat(child, &cst);
      if (r == 0) break;
      if (ctx_.AskError(QStringLiteral("read"), child, r) != FileOpAnswer::Retry) break;
    }
    Step childStep = Step::Skipped;
    if (r == 0) childStep = Transfer(child, cst, target, name, !merge);
    if (ctx_.Result().cancelled) {
      step = Step::Cancelled;
      break;
    }
    if (childStep != Step::Done && childStep != Step::Queued) step = Step::Partial;
  }
  // Its files are all in before it takes its own mode and times.
  Drain();
  partial_ = outer;
  if (ctx_.Result().cancelled)
    step = Step::Cancelled;
  else if (partial && step == Step::Done)
    step = Step::Partial;
  // Also when the job stops early: what is there has its own mode.
  if (!merge) FinishDir(src, sst, target);
  if (move_ && crossDevice_) {
    if (step == Step::Done) {
      copiedDirs_.push_back(src);
      // Copied whole: the folder is one item for undo, not its contents
      // (which the lane may have finished in any order).
      if (!merge) {
        const QByteArray inside = src + '/';
        parts_.erase(std::remove_if(parts_.begin(), parts_.end(),
                                    [&](const Part& p) { return p.src.startsWith(inside); }),
                     parts_.end());
        parts_.push_back({src, target});
      }
    } else if (!merge) {
      partialDirs_.push_back(target);
    }
  }
  return step;
}

void CopyEngine::FinishDir(const QByteArray& src, const struct stat& sst,
                           const QByteArray& target) {
  FileSystem& fs = ctx_.Fs();
  if (keep_) {
    const bool owner = metadata::KeepOwner(fs, -1, target, sst);
    metadata::CopyXattrs(fs, src, target);
    fs.Chmod(target, metadata::KeptMode(sst, owner));
  } else if ((sst.st_mode & 0700) != 0700) {
    // Made owner-writable to fill it: the mode it was to have.
    fs.Chmod(target, metadata::NewCopyMode(sst) & ~metadata::ProcessUmask());
  }
  const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  fs.SetTimes(target, times);
}

void CopyEngine::NoteCopiedLeaf(const QByteArray& src, const QByteArray& target, qint64 bytes) {
  copiedLeaves_.push_back(src);
  parts_.push_back({src, target});
  pendingBytes_ += bytes;
}

void CopyEngine::FinishMoves(bool force) {
  if (!force && copiedLeaves_.size() < kFlushItems && pendingBytes_ < kFlushBytes) return;
  Drain();
  if (copiedLeaves_.empty() && copiedDirs_.empty() && partialDirs_.empty()) return;
  FileSystem& fs = ctx_.Fs();
  FileOpResult& result = ctx_.Result();
  bool flushed = true;
  // The copies reach the disk before any source goes: a crash, a kill or a
  // pulled stick after this point loses nothing.
  for (const QByteArray& dir : flushDirs_) {
    for (;;) {
      const int r = fs.SyncFs(dir);
      if (r == 0 || r == -ENOENT || r == -EINVAL || r == -ENOSYS) break;
      if (ctx_.AskError(QStringLiteral("write to the disk of"), dir, r) == FileOpAnswer::Retry)
        continue;
      flushed = false;
      break;
    }
  }
  if (flushed) {
    bool stop = false;
    for (const QByteArray& leaf : copiedLeaves_) {
      while (!stop) {
        const int r = fs.Unlink(leaf);
        if (r == 0 || r == -ENOENT) {
          ctx_.Progress().Changed(leaf);
          ++result.itemsDone;
          break;
        }
        // The copy is whole and in place; the source stays. Nothing is lost.
        const auto answer = ctx_.AskError(QStringLiteral("remove the moved item"), leaf, r);
        if (answer == FileOpAnswer::Retry) continue;
        stop = answer == FileOpAnswer::Cancel;
        break;
      }
    }
    // Deepest first; a folder that got new items meanwhile stays.
    for (const QByteArray& dir : copiedDirs_)
      if (fs.Rmdir(dir) == 0) ctx_.Progress().Changed(dir);
    for (const Part& part : parts_) {
      struct stat st;
      if (fs.Lstat(part.src, &st) == -ENOENT) result.moved.append({part.src, part.target});
    }
  }
  // Folders made for a part of their source: an empty one goes, the others
  // are named for undo to remove once it moved their items back.
  for (const QByteArray& dir : partialDirs_) {
    if (fs.Rmdir(dir) == 0) {
      ctx_.Progress().Changed(dir);
      continue;
    }
    struct stat st;
    if (fs.Lstat(dir, &st) == 0) result.madeDirs.append(dir);
  }
  parts_.clear();
  copiedLeaves_.clear();
  copiedDirs_.clear();
  partialDirs_.clear();
  pendingBytes_ = 0;
}
