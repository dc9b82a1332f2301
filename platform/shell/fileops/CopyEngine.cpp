#include "platform/shell/fileops/CopyEngine.h"

#include <unistd.h>
#include <QRandomGenerator>
#include <cerrno>

#include "platform/shell/core/FileName.h"

namespace {

// copy_file_range in large steps: few system calls, yet a cancel or a
// pause is seen within a fraction of a second.
constexpr qint64 kRangeChunk = 64 << 20;
// The read/write fallback's buffer.
constexpr qint64 kBufferSize = 4 << 20;
constexpr QByteArrayView kTempPrefix = ".hexapane-";
constexpr QByteArrayView kTempSuffix = ".part";

struct timespec TimesOf(const struct stat& st, int i) {
  return i == 0 ? st.st_atim : st.st_mtim;
}

QString Name(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

}  // namespace

CopyEngine::CopyEngine(FileOpContext& ctx, FileOpKind kind)
    : ctx_(ctx), kind_(kind), move_(kind == FileOpKind::Move) {}

bool CopyEngine::IsTemporaryName(QByteArrayView name) {
  return name.startsWith(kTempPrefix) && name.endsWith(kTempSuffix);
}

void CopyEngine::Run(const FileOpRequest& request) {
  const bool explicitTargets = !request.targets.isEmpty();
  if (!explicitTargets && Refused(request)) return;

  struct stat dst {};
  const bool dstKnown = !explicitTargets && ctx_.Fs().Stat(request.destDir, &dst) == 0;
  qint64 files = 0, bytes = 0;
  for (const QByteArray& src : request.sources) {
    struct stat st;
    if (ctx_.Fs().Lstat(src, &st) != 0) continue;
    // A rename moves a whole tree at once: count it as one item.
    if (move_ && (!dstKnown || st.st_dev == dst.st_dev))
      ++files;
    else if (kind_ == FileOpKind::Link)
      ++files;
    else
      Count(src, st, &files, &bytes);
    if (ctx_.Stop()) return;
  }
  ctx_.Progress().SetTotals(files, bytes);

  for (qsizetype i = 0; i < request.sources.size(); ++i) {
    if (ctx_.Stop()) return;
    const QByteArray& src = request.sources[i];
    Step step;
    if (kind_ == FileOpKind::Link) {
      step = MakeLink(src, request.destDir);
    } else {
      struct stat sst;
      int r;
      for (;;) {
        r = ctx_.Fs().Lstat(src, &sst);
        if (r == 0) break;
        if (ctx_.AskError(move_ ? QStringLiteral("move") : QStringLiteral("copy"), src, r) !=
            FileOpAnswer::Retry)
          break;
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
      step = Transfer(src, sst, dir, name, false);
    }
    if (step == Step::Cancelled) return;
  }
}

bool CopyEngine::Refused(const FileOpRequest& request) {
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
  for (const QByteArray& src : request.sources) {
    struct stat sst, tst;
    if (fs.Lstat(src, &sst) != 0) continue;  // asked about when its turn comes
    if (fs.Lstat(JoinPath(request.destDir, BaseName(src)), &tst) == 0 && tst.st_dev == sst.st_dev &&
        tst.st_ino == sst.st_ino) {
      result.refused = move_ ? QStringLiteral("“%1” is already in this folder.").arg(Name(src))
                             : QStringLiteral("“%1” cannot be copied onto itself.").arg(Name(src));
      return true;
    }
    QByteArray srcReal;
    if (S_ISDIR(sst.st_mode) && fs.RealPath(src, &srcReal) == 0 &&
        (dstReal == srcReal || dstReal.startsWith(srcReal + '/') || srcReal == "/")) {
      result.refused =
          QStringLiteral("The folder “%1” cannot be %2 into itself.")
              .arg(Name(src), move_ ? QStringLiteral("moved") : QStringLiteral("copied"));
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
      result.errors.append(QStringLiteral("“%1” cannot be copied onto itself.").arg(Name(src)));
      SkipItem(sst);
      return Step::Skipped;
    }
    switch (ctx_.AskConflict(src, target, sst, tst)) {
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
                                   .arg(Name(src),
                                        isDir ? QStringLiteral("folder") : QStringLiteral("file"),
                                        isDir ? QStringLiteral("file") : QStringLiteral("folder")));
          SkipItem(sst);
          return Step::Skipped;
        } else {
          replace = true;
        }
        break;
      default:
        return Step::Cancelled;
    }
    break;
  }

  if (move_ && !crossDevice_ && !merge) {
    for (;;) {
      const int r = fs.Rename(src, target, !replace);
      if (r == 0) {
        result.moved.append({src, target});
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
    step = CopyFile(src, sst, target, replace);
  } else {
    result.errors.append(
        QStringLiteral("“%1” is a special file (a device, pipe or socket) and was not %2.")
            .arg(Name(src), move_ ? QStringLiteral("moved") : QStringLiteral("copied")));
    SkipItem(sst);
    return Step::Skipped;
  }
  if (step == Step::Done && move_ && !isDir) step = RemoveSource(src, false);
  if (step == Step::Done && move_ && isDir) step = RemoveSource(src, true);
  // Undo acts on the items this job put into folders that already were.
  if ((step == Step::Done || step == Step::Partial) && !dstDirIsNew && !merge) {
    if (move_)
      result.moved.append({src, target});
    else
      result.created.append(target);
  }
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
      switch (ctx_.AskConflict(src, target, sst, tst)) {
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
                QStringLiteral("“%1” was skipped: a link cannot replace a folder.").arg(Name(src)));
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
      ctx_.Result().created.append(target);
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
      // Owner-writable while it fills; its own mode comes at the end.
      const int r = fs.Mkdir(target, 0700);
      if (r == 0) {
        // A move removes sources once their copies are flushed; the new
        // folder's own entry must be on the disk as well.
        if (crossDevice_) fs.FsyncPath(ParentPath(target));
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
    if (childStep != Step::Done) step = Step::Partial;
  }
  if (!merge) {
    fs.Chmod(target, sst.st_mode & 07777);
    const struct timespec times[2] = {TimesOf(sst, 0), TimesOf(sst, 1)};
    fs.SetTimes(target, times);
  }
  return step;
}

int CopyEngine::CreateTemporary(const QByteArray& dir, QByteArray* path) {
  for (;;) {
    *path = JoinPath(dir, kTempPrefix.toByteArray() +
                              QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                              kTempSuffix.toByteArray());
    const int fd = ctx_.Fs().CreateExclusive(*path, 0600);
    if (fd != -EEXIST) return fd;
  }
}

int CopyEngine::CopyData(int in, int out, qint64 size, qint64* copied) {
  FileSystem& fs = ctx_.Fs();
  if (size > 0 && cloneWorks_) {
    const int r = fs.CloneFile(in, out);
    if (r == 0) {
      *copied = size;
      ctx_.Progress().AddBytes(size);
      return 0;
    }
    // Not this file system (or not across file systems): stop trying.
    if (r == -EOPNOTSUPP || r == -ENOTTY || r == -EINVAL || r == -ENOSYS) cloneWorks_ = false;
  }
  bool useRange = true;
  for (;;) {
    if (ctx_.Stop()) return 1;
    qint64 n;
    if (useRange) {
      n = fs.CopyRange(in, out, kRangeChunk);
      if ((n == -EXDEV || n == -EINVAL || n == -ENOSYS || n == -EOPNOTSUPP || n == -EBADF) ||
          (n == 0 && *copied == 0 && size > 0)) {
        // Files the kernel cannot copy itself (pseudo files, some network
        // and FUSE file systems): read and write.
        if (*copied != 0) return n == 0 ? 0 : int(n);
        useRange = false;
        continue;
      }
      if (n < 0) return int(n);
      if (n == 0) return 0;
    } else {
      if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
      n = fs.Read(in, buffer_.get(), kBufferSize);
      if (n < 0) return int(n);
      if (n == 0) return 0;
      for (qint64 off = 0; off < n;) {
        const qint64 w = fs.Write(out, buffer_.get() + off, n - off);
        if (w < 0) return int(w);
        if (w == 0) return -EIO;
        off += w;
      }
    }
    *copied += n;
    ctx_.Progress().AddBytes(n);
  }
}

CopyEngine::Step CopyEngine::CopyFile(const QByteArray& src, const struct stat& sst,
                                      const QByteArray& target, bool replace) {
  FileSystem& fs = ctx_.Fs();
  const QByteArray dir = ParentPath(target);
  for (;;) {
    const int in = fs.OpenRead(src);
    if (in < 0) {
      const auto answer = ctx_.AskError(QStringLiteral("read"), src, in);
      if (answer == FileOpAnswer::Retry) continue;
      if (answer == FileOpAnswer::Skip) SkipItem(sst);
      return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
    }
    QByteArray temp;
    const int out = CreateTemporary(dir, &temp);
    if (out < 0) {
      fs.Close(in);
      const auto answer = ctx_.AskError(QStringLiteral("write"), target, out);
      if (answer == FileOpAnswer::Retry) continue;
      if (answer == FileOpAnswer::Skip) SkipItem(sst);
      return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
    }
    qint64 copied = 0;
    int err = CopyData(in, out, sst.st_size, &copied);
    if (err == 0) {
      fs.Fchmod(out, sst.st_mode & 07777);
      const struct timespec times[2] = {TimesOf(sst, 0), TimesOf(sst, 1)};
      fs.Futimens(out, times);
      // A move deletes the source next: the copy must be on the disk first.
      if (crossDevice_) err = fs.Fsync(out);
    }
    // Some file systems (network ones) report a full disk only on close.
    const int closed = fs.Close(out);
    if (err == 0) err = closed;
    fs.Close(in);
    if (err == 0) err = fs.Rename(temp, target, !replace);
    if (err == 0) {
      if (crossDevice_) fs.FsyncPath(dir);
      ctx_.Progress().AddFile();
      return Step::Done;
    }
    fs.Unlink(temp);
    ctx_.Progress().AddBytes(-copied);
    if (err == 1) return Step::Cancelled;
    if (err == -EEXIST) return Step::Raced;
    const auto answer =
        ctx_.AskError(move_ ? QStringLiteral("move") : QStringLiteral("copy"), src, err, target);
    if (answer == FileOpAnswer::Retry) continue;
    if (answer == FileOpAnswer::Skip) SkipItem(sst);
    return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
  }
}

CopyEngine::Step CopyEngine::CopySymlink(const QByteArray& src, const struct stat& sst,
                                         const QByteArray& target, bool replace) {
  for (;;) {
    QByteArray linkTarget;
    const int r = ctx_.Fs().Readlink(src, &linkTarget);
    if (r == 0) {
      const Step step = PlaceSymlink(linkTarget, &sst, target, replace, src);
      if (step == Step::Done) ctx_.Progress().AddFile();
      return step;
    }
    const auto answer = ctx_.AskError(QStringLiteral("read the link"), src, r);
    if (answer == FileOpAnswer::Retry) continue;
    if (answer == FileOpAnswer::Skip) SkipItem(sst);
    return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
  }
}

CopyEngine::Step CopyEngine::PlaceSymlink(const QByteArray& linkTarget, const struct stat* st,
                                          const QByteArray& target, bool replace,
                                          const QByteArray& src) {
  FileSystem& fs = ctx_.Fs();
  const QByteArray dir = ParentPath(target);
  for (;;) {
    QByteArray temp;
    int r;
    do {
      temp = JoinPath(dir, kTempPrefix.toByteArray() +
                               QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                               kTempSuffix.toByteArray());
      r = fs.Symlink(linkTarget, temp);
    } while (r == -EEXIST);
    if (r == 0) {
      if (st) {
        const struct timespec times[2] = {TimesOf(*st, 0), TimesOf(*st, 1)};
        fs.SetTimes(temp, times);
      }
      r = fs.Rename(temp, target, !replace);
      if (r == 0) {
        if (crossDevice_) fs.FsyncPath(dir);
        return Step::Done;
      }
      fs.Unlink(temp);
      if (r == -EEXIST) return Step::Raced;
    }
    const auto answer = ctx_.AskError(QStringLiteral("create the link"), target, r, src);
    if (answer == FileOpAnswer::Retry) continue;
    return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
  }
}

CopyEngine::Step CopyEngine::RemoveSource(const QByteArray& src, bool isDir) {
  for (;;) {
    const int r = isDir ? ctx_.Fs().Rmdir(src) : ctx_.Fs().Unlink(src);
    if (r == 0 || r == -ENOENT) return Step::Done;
    // The copy is whole and in place; the source stays. Nothing is lost.
    const auto answer = ctx_.AskError(QStringLiteral("remove the moved item"), src, r);
    if (answer == FileOpAnswer::Retry) continue;
    return answer == FileOpAnswer::Skip ? Step::Partial : Step::Cancelled;
  }
}
