// Files and links of a copy or move: their data (shared blocks where the
// file system can, the data of a sparse file only), what else they keep,
// and how they take their place.
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/Metadata.h"

namespace {

// copy_file_range in steps that take about a tenth of a second: few
// system calls on a fast disk (each restarts the kernel's copy), yet a
// cancel or a pause is seen soon on a slow one.
constexpr qint64 kLeastRangeChunk = 1 << 20;
constexpr qint64 kMostRangeChunk = 1LL << 30;
constexpr qint64 kRangeStepNs = 100'000'000;
// The read/write fallback's buffer.
constexpr qint64 kBufferSize = 4 << 20;

QString FileNameOf(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

bool SameContentState(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

int CreateTemporaryFile(FileSystem& fs, const QByteArray& dir, QByteArray* path, mode_t mode,
                        temporaries::Journal* journal) {
  if (journal) journal->Note(dir);
  for (;;) {
    *path = JoinPath(dir, temporaries::NewTemporaryName());
    const int fd = fs.CreateExclusive(*path, mode);
    if (fd != -EEXIST) return fd;
  }
}

int CopyEngine::CreateTemporary(const QByteArray& dir, QByteArray* path, mode_t mode) {
  return CreateTemporaryFile(ctx_.Fs(), dir, path, mode, &journal_);
}

bool CopyEngine::Trashable(const QByteArray& path, dev_t dev) {
  const auto it = trashable_.constFind(dev);
  if (it != trashable_.constEnd()) return *it;
  const bool can = trash_.CanTrash(path);
  trashable_.insert(dev, can);
  return can;
}

int CopyEngine::Place(const QByteArray& from, const QByteArray& to, bool replace) {
  FileSystem& fs = ctx_.Fs();
  struct stat tst;
  if (!replace || fs.Lstat(to, &tst) != 0) return fs.Rename(from, to, true);
  // No trash on that disk: the question said the old file goes for good.
  if (!Trashable(to, tst.st_dev)) return fs.Rename(from, to, false);
  return Replacing(to, [&] { return fs.Rename(from, to, true); });
}

int CopyEngine::PlaceAnonymous(int fd, const QByteArray& to, bool replace) {
  FileSystem& fs = ctx_.Fs();
  if (!replace) return fs.LinkAnonymous(fd, to);
  return Replacing(to, [&] { return fs.LinkAnonymous(fd, to); });
}

int CopyEngine::Replacing(const QByteArray& to, const std::function<int()>& put) {
  TrashedItem aside;
  int r = trash_.Trash(to, &aside);
  if (r == -ENOENT) return put();
  if (r != 0) return r;
  r = put();
  // Not placed: the old file comes back; where it cannot, undo finds it.
  QByteArray back;
  if (r == 0 || trash_.Restore(aside, {}, &back) != 0) ctx_.Result().replaced.append(aside);
  return r;
}

bool CopyEngine::ReplacesForGood(const QByteArray& target) {
  struct stat tst;
  return ctx_.Fs().Lstat(target, &tst) == 0 && !Trashable(target, tst.st_dev);
}

int CopyEngine::CopyStream(int in, int out, qint64 len, qint64* copied) {
  FileSystem& fs = ctx_.Fs();
  bool useRange = true;
  qint64 done = 0;
  for (;;) {
    if (len >= 0 && done >= len) return 0;
    if (ctx_.Stop()) return 1;
    const qint64 step = useRange ? rangeChunk_ : kBufferSize;
    const qint64 left = len < 0 ? step : std::min(step, len - done);
    qint64 n;
    if (useRange) {
      QElapsedTimer took;
      took.start();
      n = fs.CopyRange(in, out, left);
      if (n == left) {
        const qint64 ns = took.nsecsElapsed();
        if (ns < kRangeStepNs / 2) rangeChunk_ = std::min(rangeChunk_ * 2, kMostRangeChunk);
        if (ns > kRangeStepNs * 2) rangeChunk_ = std::max(rangeChunk_ / 2, kLeastRangeChunk);
      }
      if ((n == -EXDEV || n == -EINVAL || n == -ENOSYS || n == -EOPNOTSUPP || n == -EBADF) ||
          (n == 0 && done == 0 && len != 0)) {
        // Files the kernel cannot copy itself (pseudo files, some network
        // and FUSE file systems): read and write. An empty file ends here.
        if (done != 0) return n == 0 ? 0 : int(n);
        useRange = false;
        continue;
      }
      if (n < 0) return int(n);
      if (n == 0) return 0;
    } else {
      if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
      n = fs.Read(in, buffer_.get(), std::min(kBufferSize, left));
      if (n < 0) return int(n);
      if (n == 0) return 0;
      for (qint64 off = 0; off < n;) {
        const qint64 w = fs.Write(out, buffer_.get() + off, n - off);
        if (w < 0) return int(w);
        if (w == 0) return -EIO;
        off += w;
      }
    }
    done += n;
    *copied += n;
    ctx_.Progress().AddBytes(n);
  }
}

int CopyEngine::CopyExtents(int in, int out, qint64 size, qint64* copied) {
  FileSystem& fs = ctx_.Fs();
  // Holes count as done for the progress: they take no time.
  const auto skip = [&](qint64 n) {
    *copied += n;
    ctx_.Progress().AddBytes(n);
  };
  qint64 offset = 0;
  while (offset < size) {
    const qint64 data = fs.Seek(in, offset, SEEK_DATA);
    if (data == -ENXIO) break;  // only a hole is left
    if (data < 0) {
      // A file system that cannot say where its data is: all of it.
      if (offset == 0 && fs.Seek(in, 0, SEEK_SET) == 0) return CopyStream(in, out, -1, copied);
      return int(data);
    }
    const qint64 hole = fs.Seek(in, data, SEEK_HOLE);
    if (hole < 0) return int(hole);
    const qint64 end = std::min(hole, size);
    if (data >= end) break;
    skip(data - offset);
    if (const qint64 r = fs.Seek(in, data, SEEK_SET); r < 0) return int(r);
    if (const qint64 r = fs.Seek(out, data, SEEK_SET); r < 0) return int(r);
    if (const int r = CopyStream(in, out, end - data, copied); r != 0) return r;
    offset = end;
  }
  skip(size - offset);
  return fs.Ftruncate(out, size);  // the hole at the end
}

int CopyEngine::CopyData(int in, int out, const struct stat& st, qint64* copied) {
  FileSystem& fs = ctx_.Fs();
  const qint64 size = st.st_size;
  if (size > 0 && cloneWorks_) {
    const int r = fs.CloneFile(in, out);
    if (r == 0) {
      *copied = size;
      ctx_.Progress().AddBytes(size);
      return 0;
    }
    // Not this file system (or not across file systems): stop trying.
    if (r == -EOPNOTSUPP || r == -ENOTTY || r == -EINVAL || r == -ENOSYS || r == -EXDEV)
      cloneWorks_ = false;
  }
  // Fewer blocks than its size takes: a file with holes. A plain copy would
  // write them out as zeros, and may not fit where the file did.
  if (size > 0 && qint64(st.st_blocks) * 512 < size) return CopyExtents(in, out, size, copied);
  return CopyStream(in, out, size > 0 ? -1 : 0, copied);
}

std::optional<CopyEngine::Step> CopyEngine::LinkToCopy(const struct stat& st,
                                                       const QByteArray& target, bool replace) {
  const auto it = linkedCopies_.constFind({quint64(st.st_dev), quint64(st.st_ino)});
  if (it == linkedCopies_.constEnd()) return std::nullopt;
  FileSystem& fs = ctx_.Fs();
  int r;
  if (!replace) {
    r = fs.HardLink(*it, target);  // fails on a name that is taken
  } else {
    const QByteArray dir = ParentPath(target);
    journal_.Note(dir);
    QByteArray temp;
    do {
      temp = JoinPath(dir, temporaries::NewTemporaryName());
      r = fs.HardLink(*it, temp);
    } while (r == -EEXIST);
    if (r == 0) {
      r = Place(temp, target, replace);
      if (r != 0) fs.Unlink(temp);
    }
  }
  if (r == 0) {
    ctx_.Progress().Changed(target);
    ctx_.Progress().AddBytes(st.st_size);
    ctx_.Progress().AddFile();
    return Step::Done;
  }
  if (r == -EEXIST) return Step::Raced;
  // The first copy went, or no links there: a copy of its own.
  return std::nullopt;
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
    // The file as it is read from now on; it must still be so at the end.
    struct stat st = sst;
    fs.Fstat(in, &st);
    const bool linked = keep_ && st.st_nlink > 1;
    if (linked) {
      if (const std::optional<Step> step = LinkToCopy(st, target, replace)) {
        fs.Close(in);
        return *step;
      }
    }
    // A file without a name until it is whole: a kill leaves nothing, and
    // naming it costs less than renaming a temporary. A Replace for good
    // (no trash there) takes the rename, which replaces in one step.
    const mode_t mode = keep_ ? 0600 : metadata::NewCopyMode(st);
    QByteArray temp;
    int out = -EOPNOTSUPP;
    if (anonymousWorks_ && !(replace && ReplacesForGood(target))) {
      out = fs.CreateAnonymous(dir, mode);
      if (out == -EOPNOTSUPP || out == -EISDIR || out == -EINVAL || out == -ENOSYS)
        anonymousWorks_ = false;
    }
    const bool anonymous = out >= 0;
    if (!anonymous && (out == -EOPNOTSUPP || !anonymousWorks_))
      out = CreateTemporary(dir, &temp, mode);
    if (out < 0) {
      fs.Close(in);
      const auto answer = ctx_.AskError(QStringLiteral("write"), target, out);
      if (answer == FileOpAnswer::Retry) continue;
      if (answer == FileOpAnswer::Skip) SkipItem(sst);
      return answer == FileOpAnswer::Skip ? Step::Skipped : Step::Cancelled;
    }
    qint64 copied = 0;
    int err = CopyData(in, out, st, &copied);
    bool changed = false;
    if (err == 0) {
      struct stat after;
      changed = fs.Fstat(in, &after) == 0 && !SameContentState(st, after);
    }
    if (err == 0 && !changed) {
      if (keep_) {
        // The owner first: a change of owner clears setuid and setgid.
        const bool owner = metadata::KeepOwner(fs, out, temp, st);
        metadata::CopyXattrs(fs, src, temp, out);
        fs.Fchmod(out, metadata::KeptMode(st, owner));
      }
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      fs.Futimens(out, times);
    }
    if (anonymous) {
      if (err == 0 && !changed) err = PlaceAnonymous(out, target, replace);
      // Unnamed, it goes as it closes.
      fs.Close(out);
    } else {
      // Some file systems (network ones) report a full disk only on close.
      const int closed = fs.Close(out);
      if (err == 0) err = closed;
      if (err == 0 && !changed) err = Place(temp, target, replace);
    }
    fs.Close(in);
    if (err == 0 && !changed) {
      if (linked) linkedCopies_.insert({quint64(st.st_dev), quint64(st.st_ino)}, target);
      ctx_.Progress().Changed(target);
      ctx_.Progress().AddFile();
      return Step::Done;
    }
    if (!anonymous) fs.Unlink(temp);
    ctx_.Progress().AddBytes(-copied);
    if (err == 1) return Step::Cancelled;
    if (err == -EEXIST) return Step::Raced;
    const auto answer =
        changed ? ctx_.AskProblem(
                      QStringLiteral("“%1” changed while it was being copied, so the copy would "
                                     "not be whole. Try again once it is no longer written to.")
                          .arg(FileNameOf(src)),
                      src, target)
                : ctx_.AskError(move_ ? QStringLiteral("move") : QStringLiteral("copy"), src, err,
                                target);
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
  journal_.Note(dir);
  for (;;) {
    QByteArray temp;
    int r;
    do {
      temp = JoinPath(dir, temporaries::NewTemporaryName());
      r = fs.Symlink(linkTarget, temp);
    } while (r == -EEXIST);
    if (r == 0) {
      if (st) {
        if (keep_) {
          metadata::KeepOwner(fs, -1, temp, *st);
          metadata::CopyXattrs(fs, src, temp);
        }
        const struct timespec times[2] = {st->st_atim, st->st_mtim};
        fs.SetTimes(temp, times);
      }
      r = Place(temp, target, replace);
      if (r == 0) {
        ctx_.Progress().Changed(target);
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
    if (r == 0 || r == -ENOENT) {
      ctx_.Progress().Changed(src);
      return Step::Done;
    }
    // The copy is whole and in place; the source stays. Nothing is lost.
    const auto answer = ctx_.AskError(QStringLiteral("remove the moved item"), src, r);
    if (answer == FileOpAnswer::Retry) continue;
    return answer == FileOpAnswer::Skip ? Step::Partial : Step::Cancelled;
  }
}

bool CopyEngine::Queue(const QByteArray& src, const struct stat& sst, const QByteArray& target,
                       bool topLevel) {
  // Large files are bandwidth and show their progress within the file;
  // sparse ones and further names of one file take the walk's care.
  if (!laneAllowed_ || !anonymousWorks_ || sst.st_size > FileCopyLane::kMostBytes ||
      qint64(sst.st_blocks) * 512 < sst.st_size || (keep_ && sst.st_nlink > 1))
    return false;
  if (!lane_) lane_ = std::make_unique<FileCopyLane>(ctx_.Env().fs);
  const quint64 tag = ++nextTag_;
  while (!lane_->Submit({src, target, keep_, tag})) TakeQueued(true);
  queued_.insert(tag, {src, target, sst, topLevel, move_ && crossDevice_, partial_});
  return true;
}

void CopyEngine::TakeQueued(bool wait) {
  for (const FileCopyLane::Done& done : lane_->Take(wait)) FinishQueued(done);
}

void CopyEngine::Drain() {
  while (!queued_.empty()) {
    if (ctx_.Result().cancelled) lane_->Stop();
    TakeQueued(true);
  }
}

void CopyEngine::FinishQueued(const FileCopyLane::Done& done) {
  const auto it = queued_.find(done.tag);
  if (it == queued_.end()) return;
  const Queued q = *it;
  queued_.erase(it);
  Step step = Step::Cancelled;
  if (done.outcome == FileCopyLane::Placed) {
    ctx_.Progress().AddBytes(q.sst.st_size);
    ctx_.Progress().AddFile();
    ctx_.Progress().Changed(q.target);
    step = Step::Done;
  } else if (done.outcome != FileCopyLane::Cancelled && !ctx_.Result().cancelled) {
    if (done.outcome == FileCopyLane::Unsupported) anonymousWorks_ = false;
    if (done.error == -EEXIST) {
      // Someone took the name meanwhile: the walk looks again, and asks.
      const bool cross = std::exchange(crossDevice_, q.cross);
      bool* const outer = std::exchange(partial_, q.partial);
      step = Transfer(q.src, q.sst, ParentPath(q.target), BaseName(q.target), false);
      crossDevice_ = cross;
      partial_ = outer;
      if (step != Step::Done && step != Step::Queued && q.partial) *q.partial = true;
      return;  // Transfer did what follows itself
    }
    // As any file, asking what is to be asked.
    step = CopyFile(q.src, q.sst, q.target, false);
  }
  if (step != Step::Done) {
    if (q.partial) *q.partial = true;
    return;
  }
  if (q.cross) {
    NoteCopiedLeaf(q.src, q.target, q.sst.st_size);
  } else if (!move_) {
    ++ctx_.Result().itemsDone;
    if (q.topLevel) ctx_.Result().created.append(q.target);
  }
}
