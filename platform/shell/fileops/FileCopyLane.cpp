/*
 * Copies single files on a small thread pool and hands the outcomes back in batches. Submit counts
 * a task as running, its worker moves it to the finished list under the mutex, and Take empties
 * that list. Results not yet taken still count against the limit, so a caller refused by Submit
 * has to call Take before trying again. CopyOne does the work: it fills an unnamed file, checks
 * that the source stayed the same, and only then links the target name.
 */
#include "platform/shell/fileops/FileCopyLane.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileSystem.h"
#include "platform/shell/fileops/Metadata.h"
#include "platform/shell/jobs/Jobs.h"

namespace {

// More threads than this gain little: the folder the files go to takes
// one new name at a time.
constexpr int kMostThreads = 3;
// Tasks given out per thread before the walk takes some back.
constexpr int kTasksPerThread = 8;

// Size alone would miss a rewrite of equal length, so the modification time is compared too, down
// to the nanosecond.
bool Unchanged(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The data of a small file: shared blocks where the file system can, else
// the kernel's copy, else read and write. 0 or -errno.
int CopyAll(FileSystem& fs, int in, int out, qint64 size, qint64* copied) {
  if (size <= 0) return 0;
  if (fs.CloneFile(in, out) == 0) {
    *copied = size;
    return 0;
  }
  for (;;) {
    // At least 64 KiB is asked for even when nothing seems left, so the end is found by a 0 and
    // not by the size. A file of 10,000 bytes takes two calls: one returns 10,000, the next 0.
    const qint64 n = fs.CopyRange(in, out, std::max<qint64>(size - *copied, 1 << 16));
    if (n > 0) {
      *copied += n;
      continue;
    }
    if (n == 0 && *copied > 0) return 0;
    if (*copied > 0) return int(n);
    break;  // nothing copied: the kernel cannot copy this one itself
  }
  if (fs.Seek(in, 0, SEEK_SET) < 0 || fs.Seek(out, 0, SEEK_SET) < 0) return -EIO;
  QByteArray buffer(int(std::min<qint64>(size + 1, 1 << 20)), Qt::Uninitialized);
  for (;;) {
    const qint64 n = fs.Read(in, buffer.data(), buffer.size());
    if (n < 0) return int(n);
    if (n == 0) return 0;
    // A write may take fewer bytes than offered, so the rest is offered again. A write of 0 ends
    // as -EIO, or this loop would never finish.
    for (qint64 off = 0; off < n;) {
      const qint64 w = fs.Write(out, buffer.constData() + off, n - off);
      if (w <= 0) return w < 0 ? int(w) : -EIO;
      off += w;
    }
    *copied += n;
  }
}

}  // namespace

// Held by the lane and by each task through a shared pointer, so the mutex a worker is about to
// unlock outlives the lane. `stop` is atomic because workers read it without the mutex.
struct FileCopyLane::State {
  std::shared_ptr<FileSystem> fs;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Done> finished;
  int running = 0;  // given out, not finished
  int limit = 1;
};

FileCopyLane::FileCopyLane(std::shared_ptr<FileSystem> fs)
    : state_(std::make_shared<State>()),
      pool_(std::make_unique<JobPool>(std::clamp(BackgroundThreadBudget(), 1, kMostThreads))),
      group_(JobPool::NewGroup()) {
  state_->fs = std::move(fs);
  state_->limit = pool_->MaxThreads() * kTasksPerThread;
}

// Waiting does not cancel: without a Stop() before it, queued tasks are still copied in full.
FileCopyLane::~FileCopyLane() {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->running == 0; });
}

void FileCopyLane::Stop() {
  state_->stop = true;
}

bool FileCopyLane::Submit(Task task) {
  {
    std::lock_guard lock(state_->mutex);
    // On false the task is not queued, and one moved into the call is gone, so the caller needs
    // its own copy to try again.
    if (state_->running + int(state_->finished.size()) >= state_->limit) return false;
    // Counted before it is queued, so a fast worker cannot lower the count first and a waiting
    // Take does not miss the task.
    ++state_->running;
  }
  pool_->Submit(group_, 0, [s = state_, task = std::move(task)](const std::atomic<bool>&) {
    Done done = s->stop ? Done{task.tag, Cancelled, 0, 0} : CopyOne(*s->fs, task, s->stop);
    std::lock_guard lock(s->mutex);
    s->finished.push_back(done);
    --s->running;
    s->changed.notify_all();
  });
  return true;
}

std::vector<FileCopyLane::Done> FileCopyLane::Take(bool wait) {
  std::unique_lock lock(state_->mutex);
  // With `wait`, an empty result means that nothing was running or left to collect.
  if (wait)
    state_->changed.wait(lock, [&] { return !state_->finished.empty() || state_->running == 0; });
  std::vector<Done> done;
  done.swap(state_->finished);
  return done;
}

int FileCopyLane::UnderWay() const {
  std::lock_guard lock(state_->mutex);
  return state_->running + int(state_->finished.size());
}

FileCopyLane::Done FileCopyLane::CopyOne(FileSystem& fs, const Task& task,
                                         const std::atomic<bool>& cancelled) {
  Done done{task.tag, Failed, 0, 0};
  const int in = fs.OpenRead(task.src);
  if (in < 0) {
    done.error = in;
    return done;
  }
  struct stat st;
  if (const int r = fs.Fstat(in, &st); r != 0) {
    fs.Close(in);
    done.error = r;
    return done;
  }
  // With `keep` the file stays private to its creator until owner and final mode are set below.
  const int out =
      fs.CreateAnonymous(ParentPath(task.target), task.keep ? 0600 : metadata::NewCopyMode(st));
  if (out == -EOPNOTSUPP || out == -EISDIR || out == -EINVAL || out == -ENOSYS) {
    fs.Close(in);
    done.outcome = Unsupported;
    return done;
  }
  if (out < 0) {
    fs.Close(in);
    done.error = out;
    return done;
  }
  int err = CopyAll(fs, in, out, st.st_size, &done.bytes);
  struct stat after;
  const bool changed = err == 0 && fs.Fstat(in, &after) == 0 && !Unchanged(st, after);
  // Read once, so that the naming and the outcome agree: a stop arriving after this line cannot
  // report a placed file as Cancelled.
  const bool stopped = cancelled.load();
  if (err == 0 && !changed && !stopped) {
    if (task.keep) {
      // The owner first: a change of owner clears setuid and setgid.
      const bool owner = metadata::KeepOwner(fs, out, {}, st);
      metadata::CopyXattrs(fs, task.src, {}, out);
      fs.Fchmod(out, metadata::KeptMode(st, owner));
    }
    // Set after the data, since writing would move the modification time again. The link comes
    // last, so the name appears on a finished file.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    fs.Futimens(out, times);
    err = fs.LinkAnonymous(out, task.target);
  }
  // Unnamed, it goes as it closes.
  fs.Close(out);
  fs.Close(in);
  if (changed)
    done.outcome = Changed;
  else if (err == 0 && !stopped)
    done.outcome = Placed;
  else if (err == 0)
    done.outcome = Cancelled;
  else
    done.error = err;
  return done;
}
