/*
 * Compares two folder trees on a worker and tells what differs on each side.
 * FolderCompare::Start() runs CompareFolders(), which takes a Comparer through three steps in a
 * needed order: CompareDir() walks both trees and sets the marks that names, types, sizes and
 * times can give, HashPairs() settles files of equal size by content, and Finish() carries
 * differences up to the parent folders and fills the result. Cancelling is a shared flag that the
 * loops poll. A generation number lets the object drop answers from a comparison that was replaced
 * or cancelled.
 */
#include "platform/shell/model/FolderCompare.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/Temporaries.h"
#include "platform/shell/jobs/Jobs.h"

namespace {

// Reads of this size keep a disk streaming and a cancel seen at once.
constexpr size_t kReadBlock = 1 << 20;
// The shortest time between two unforced reports, and how long HashPairs() waits before it looks
// at the cancel flag again.
constexpr qint64 kProgressIntervalMs = 100;

struct Entry {
  QByteArray name;
  bool dir = false;
  qint64 size = 0;
  qint64 mtimeNs = 0;
};

qint64 CompareNs(const struct timespec& t) {
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The entries of a folder, sorted by name; false when it cannot be read.
bool ReadEntries(const QByteArray& path, std::vector<Entry>* out, const std::atomic<bool>& cancel,
                 int* error) {
  const int fd = OpenDirectory(path);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  // From here the stream owns the descriptor and closedir() closes it; it is closed by hand only
  // where fdopendir() fails.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    *error = errno;
    ::close(fd);
    return false;
  }
  int n = 0;
  while (dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    // A copy's hidden temporaries are no one's items.
    if (temporaries::IsTemporaryName(QByteArrayView(name))) continue;
    struct stat st;
    // Links are not followed: a link to a folder counts as a file here, so the walk cannot leave
    // the tree or run in circles through one.
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    Entry e;
    e.name = QByteArray(name);
    e.dir = S_ISDIR(st.st_mode);
    e.size = e.dir ? 0 : qint64(st.st_size);
    e.mtimeNs = CompareNs(st.st_mtim);
    out->push_back(std::move(e));
    // Looked at once every 1024 entries. The list is then cut short but the function still returns
    // true, so a caller has to check the flag itself before it relies on the entries.
    if ((++n & 1023) == 0 && cancel.load(std::memory_order_relaxed)) break;
  }
  closedir(dir);
  // CompareDir() merges the two lists and needs both in this same byte order.
  std::sort(out->begin(), out->end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

// One name of the comparison while it is being made.
struct Node {
  CompareItem item;
  int parent = -1;
  // Set while only the content can tell whether the files differ; it keeps the node in the list
  // even with no mark yet.
  bool hashPending = false;
};

// One side of a folder pair, read on the comparison's worker.
struct Side {
  QByteArray path;
  std::vector<Entry> entries;
  int error = 0;
  bool ok = false;
  // Stored last by the reader: the results above may be read only once this is true.
  std::atomic<bool> done{false};
};

// Holds one comparison while it runs. The options, the cancel flag, the callback and the result
// are references and have to outlive it. Everything but reading the right side and hashing happens
// on the thread that calls it, and so do the progress reports.
class Comparer {
 public:
  Comparer(const CompareOptions& options, const std::atomic<bool>& cancel,
           const std::function<void(const CompareProgress&)>& progress, CompareResult& result)
      : options_(options),
        cancel_(cancel),
        progress_(progress),
        result_(result),
        stop_(std::make_shared<std::atomic<bool>>(false)),
        pool_(1, JobPool::Threads::Lowered),
        group_(JobPool::NewGroup()) {
    clock_.start();
  }
  ~Comparer() {
    stop_->store(true);
    pool_.CancelGroup(group_);
  }

  void CompareDir(const QByteArray& left, const QByteArray& right, const QByteArray& rel,
                  int parent) {
    if (cancel_.load(std::memory_order_relaxed)) return;
    std::vector<Entry> a, b;
    int error = 0;
    // The two sides are read at once, the right one on a worker of the
    // comparison's own: two disks (or one disk's queue) are kept busy.
    auto other = std::make_shared<Side>();
    other->path = right;
    // The job owns its Side and its stop flag through shared pointers, so it can go on after this
    // call has returned without touching the Comparer.
    pool_.Submit(group_, 0, [side = other, stop = stop_](const std::atomic<bool>&) {
      side->ok = ReadEntries(side->path, &side->entries, *stop, &side->error);
      side->done.store(true);
    });
    const bool leftOk = ReadEntries(left, &a, cancel_, &error);
    while (!other->done.load()) {
      if (cancel_.load()) {
        stop_->store(true);
        return;  // a reader stuck on a dead mount is left behind
      }
      pool_.WaitIdle(std::chrono::milliseconds(50));
    }
    if (!leftOk) {
      result_.errors << QStringLiteral("“%1” could not be read: %2")
                            .arg(DecodeFileName(left), QString::fromLocal8Bit(strerror(error)));
      return;
    }
    b = std::move(other->entries);
    error = other->error;
    if (!other->ok) {
      result_.errors << QStringLiteral("“%1” could not be read: %2")
                            .arg(DecodeFileName(right), QString::fromLocal8Bit(strerror(error)));
      return;
    }
    looked_ += qint64(a.size() + b.size());
    Report(false);
    size_t i = 0, j = 0;
    // Merges two sorted lists: with a, c on the left and b, c on the right, a is taken from the
    // left alone, b from the right alone, and c from both. The end tests come before the name
    // comparisons so that no element past the end is read.
    while (i < a.size() || j < b.size()) {
      if (cancel_.load(std::memory_order_relaxed)) return;
      const Entry* l = nullptr;
      const Entry* r = nullptr;
      if (j == b.size() || (i < a.size() && a[i].name < b[j].name))
        l = &a[i++];
      else if (i == a.size() || b[j].name < a[i].name)
        r = &b[j++];
      else
        l = &a[i++], r = &b[j++];
      const QByteArray name = l ? l->name : r->name;
      Node node;
      node.parent = parent;
      CompareItem& it = node.item;
      it.rel = rel.isEmpty() ? name : rel + '/' + name;
      if (l)
        it.inLeft = true, it.leftDir = l->dir, it.leftSize = l->size, it.leftMtimeNs = l->mtimeNs;
      if (r)
        it.inRight = true, it.rightDir = r->dir, it.rightSize = r->size,
        it.rightMtimeNs = r->mtimeNs;
      // The mark goes just to the side that has the item. A folder starts at size 0 and Measure()
      // adds up the files below it; a plain file counts as 1.
      if (!l || !r) {
        (l ? it.left : it.right) = kCompareOnlyHere;
        if (l && l->dir) Measure(JoinPath(left, name), &it.leftSize, &it.leftFiles);
        if (r && r->dir) Measure(JoinPath(right, name), &it.rightSize, &it.rightFiles);
        if (!l || !l->dir) it.leftFiles = l ? 1 : 0;
        if (!r || !r->dir) it.rightFiles = r ? 1 : 0;
        nodes_.push_back(std::move(node));
        continue;
      }
      if (l->dir != r->dir) {
        it.left = it.right = kCompareKindDiffers;
        nodes_.push_back(std::move(node));
        continue;
      }
      if (l->dir) {
        // Added before its children, so that they have an index to point to and Finish() meets
        // them first when it walks back.
        nodes_.push_back(std::move(node));
        if (options_.recursive)
          CompareDir(JoinPath(left, name), JoinPath(right, name), nodes_.back().item.rel,
                     int(nodes_.size() - 1));
        continue;
      }
      it.leftFiles = it.rightFiles = 1;
      const qint64 dt = l->mtimeNs - r->mtimeNs;
      const bool timesDiffer = std::abs(dt) >= options_.timeToleranceNs;
      if (timesDiffer) {
        it.left = dt > 0 ? kCompareNewer : kCompareOlder;
        it.right = dt > 0 ? kCompareOlder : kCompareNewer;
      }
      // Different sizes prove different content, so no hash is made. The size mark is added to
      // Newer or Older and does not replace it.
      if (l->size != r->size) {
        it.left |= kCompareSizeDiffers;
        it.right |= kCompareSizeDiffers;
      } else if (options_.content) {
        // Equal sizes: the bytes decide, not the times.
        if (l->size > 0) {
          // The pair stores the index this node is about to get; that holds because the test below
          // does not skip a pending node.
          node.hashPending = true;
          hashes_.push_back(
              {int(nodes_.size()), JoinPath(left, name), JoinPath(right, name), l->size});
          hashBytes_ += 2 * l->size;
        } else {
          it.left = it.right = kCompareSame;
        }
      }
      // Alike files are only counted: most of a big folder is.
      if (!node.hashPending && !it.Differs()) {
        ++result_.same;
        continue;
      }
      nodes_.push_back(std::move(node));
    }
  }

  // The files and bytes of a tree only on one side, for what copying it
  // would take.
  void Measure(const QByteArray& dir, qint64* bytes, qint64* files) {
    std::vector<Entry> entries;
    int error = 0;
    if (cancel_.load(std::memory_order_relaxed) || !ReadEntries(dir, &entries, cancel_, &error))
      return;
    looked_ += qint64(entries.size());
    for (const Entry& e : entries) {
      if (e.dir) {
        Measure(JoinPath(dir, e.name), bytes, files);
      } else {
        *bytes += e.size;
        ++*files;
      }
    }
  }

  void HashPairs() {
    if (hashes_.empty() || cancel_.load()) return;
    struct Digest {
      quint64 h[2] = {0, 0};
      bool ok = false;
    };
    // Two slots for each pair, left then right: pair 3 has slots 6 and 7. Each job writes to its
    // own slot, so no lock is needed, and the slots are read after the pool is idle.
    auto digests = std::make_shared<std::vector<Digest>>(hashes_.size() * 2);
    auto done = std::make_shared<std::atomic<qint64>>(0);
    // The jobs hold their own flag: one stuck on a dead mount may outlive
    // this comparison.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
      // A pool of its own: every side of every pair a job, so that two
      // disks are read at once, and the processors the budget leaves.
      JobPool pool(std::clamp(BackgroundThreadBudget(), 2, 8), JobPool::Threads::Lowered);
      const JobPool::Group group = JobPool::NewGroup();
      for (size_t k = 0; k < hashes_.size(); ++k) {
        for (int side = 0; side < 2; ++side) {
          pool.Submit(
              group, 0,
              [digests, done, stop, k, side, path = side == 0 ? hashes_[k].left : hashes_[k].right](
                  const std::atomic<bool>& cancelled) {
                Digest& d = (*digests)[2 * k + size_t(side)];
                if (cancelled.load() || stop->load()) return;
                d.ok = HashFile(path, *stop, d.h, [&](qint64 n) { *done += n; });
              });
        }
      }
      // Wakes up every 100 ms while jobs are left. The jobs do not see cancel_, so a cancel is
      // handed on to them here through `stop`.
      while (!pool.WaitIdle(std::chrono::milliseconds(kProgressIntervalMs))) {
        hashed_ = done->load();
        Report(true);
        if (cancel_.load()) {
          stop->store(true);
          pool.CancelGroup(group);
        }
      }
    }
    hashed_ = done->load();
    result_.hashedBytes = hashed_;
    Report(true, true);
    // After a cancel some digests were never filled in, so none may be judged.
    if (cancel_.load()) return;
    for (size_t k = 0; k < hashes_.size(); ++k) {
      const Digest& a = (*digests)[2 * k];
      const Digest& b = (*digests)[2 * k + 1];
      CompareItem& it = nodes_[size_t(hashes_[k].node)].item;
      nodes_[size_t(hashes_[k].node)].hashPending = false;
      if (!a.ok || !b.ok) {
        result_.errors << QStringLiteral("“%1” could not be read to compare it.")
                              .arg(DecodeFileName(a.ok ? hashes_[k].right : hashes_[k].left));
        continue;
      }
      if (a.h[0] == b.h[0] && a.h[1] == b.h[1]) {
        // Equal bytes clear Newer and Older too, while differing bytes are marked on top of them.
        it.left = it.right = kCompareSame;
      } else {
        it.left |= kCompareContentDiffers;
        it.right |= kCompareContentDiffers;
      }
    }
  }

  void Finish() {
    // Children come after their parents: walking back, a folder hears of
    // every item of its tree that differs.
    for (size_t k = nodes_.size(); k-- > 0;) {
      const Node& n = nodes_[k];
      // With a, a/b and a/b/c.txt as nodes 0, 1 and 2, a difference in 2 marks 1, and then 1 marks
      // 0. Walking forwards would mark only the direct parent.
      if (n.parent >= 0 && n.item.Differs()) {
        CompareItem& p = nodes_[size_t(n.parent)].item;
        p.left |= kCompareDiffersInside;
        p.right |= kCompareDiffersInside;
      }
    }
    for (Node& n : nodes_) {
      if (n.item.Differs())
        result_.items.append(std::move(n.item));
      else
        ++result_.same;
    }
  }

  void Report(bool hashing, bool force = false) {
    if (!progress_ || (!force && clock_.elapsed() < nextReport_)) return;
    nextReport_ = clock_.elapsed() + kProgressIntervalMs;
    CompareProgress p;
    p.hashing = hashing;
    p.done = hashing ? hashed_ : looked_;
    p.total = hashing ? hashBytes_ : looked_;
    progress_(p);
  }

 private:
  struct Pair {
    int node;
    QByteArray left, right;
    qint64 size;
  };
  const CompareOptions& options_;
  const std::atomic<bool>& cancel_;
  const std::function<void(const CompareProgress&)>& progress_;
  CompareResult& result_;
  // The reader of the right sides looks at its own flag: it may outlive
  // the comparison on a dead mount.
  std::shared_ptr<std::atomic<bool>> stop_;
  JobPool pool_;
  JobPool::Group group_;
  std::vector<Node> nodes_;
  std::vector<Pair> hashes_;
  qint64 looked_ = 0, hashed_ = 0, hashBytes_ = 0;
  QElapsedTimer clock_;
  qint64 nextReport_ = 0;
};

}  // namespace

QHash<QByteArray, CompareMarks> CompareResult::TopMarks(bool leftSide) const {
  QHash<QByteArray, CompareMarks> marks;
  for (const CompareItem& it : items) {
    // An item deeper down is left out: its top folder is in the list itself, with
    // kCompareDiffersInside from Finish().
    if (it.rel.contains('/')) continue;
    const CompareMarks m = leftSide ? it.left : it.right;
    if (m != kCompareSame && (leftSide ? it.inLeft : it.inRight)) marks.insert(it.rel, m);
  }
  return marks;
}

bool HashFile(const QByteArray& path, const std::atomic<bool>& cancel, quint64 digest[2],
              const std::function<void(qint64 bytes)>& read) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  thread_local std::unique_ptr<char[]> buffer(new char[kReadBlock]);
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  bool ok = true;
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) {
      ok = false;
      break;
    }
    const ssize_t n = ::read(fd, buffer.get(), kReadBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    XXH3_128bits_update(&state, buffer.get(), size_t(n));
    if (read) read(n);
  }
  ::close(fd);
  const XXH128_hash_t h = XXH3_128bits_digest(&state);
  // Filled in after a failed or cancelled read as well, with the hash of what was read so far:
  // only a true result makes it usable.
  digest[0] = h.low64;
  digest[1] = h.high64;
  return ok;
}

CompareResult CompareFolders(const QByteArray& left, const QByteArray& right,
                             const CompareOptions& options, const std::atomic<bool>& cancel,
                             const std::function<void(const CompareProgress&)>& progress) {
  CompareResult result;
  result.leftDir = left;
  result.rightDir = right;
  result.options = options;
  Comparer comparer(options, cancel, progress, result);
  comparer.CompareDir(left, right, {}, -1);
  comparer.HashPairs();
  // Without Finish() the items stay empty, so half-made marks are not handed out.
  if (cancel.load()) {
    result.cancelled = true;
    return result;
  }
  comparer.Finish();
  return result;
}

// ---- FolderCompare

FolderCompare::FolderCompare(QObject* parent) : QObject(parent), channel_(MakeChannel(this)) {
  qRegisterMetaType<CompareProgress>();
}

FolderCompare::~FolderCompare() {
  // The worker holds its own copies of the channel and the flag, so it may run on for a while
  // after this object is gone.
  channel_->Close();
  if (cancel_) cancel_->store(true);
}

void FolderCompare::Start(const QByteArray& left, const QByteArray& right,
                          const CompareOptions& options) {
  // The comparison it replaces ends without a word: this one answers.
  if (cancel_) cancel_->store(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  // The worker sends this number with each answer; Progressed() and Finished() drop those that do
  // not match the current one.
  const quint64 generation = ++generation_;
  StartWorker([left, right, options, cancel = cancel_, channel = channel_, generation] {
    LowerThreadPriority();
    auto result = std::make_shared<CompareResult>(
        CompareFolders(left, right, options, *cancel, [&](const CompareProgress& p) {
          channel->PostSmallTo(&FolderCompare::Progressed, generation, p);
        }));
    result->cancelled = result->cancelled || cancel->load();
    channel->PostTo(&FolderCompare::Finished, generation,
                    std::shared_ptr<const CompareResult>(std::move(result)));
  });
}

void FolderCompare::Cancel() {
  if (!cancel_) return;
  cancel_->store(true);
  cancel_.reset();
  // The worker's answer would be stale: a cancelled comparison says so now.
  auto result = std::make_shared<CompareResult>();
  result->cancelled = true;
  // Raised before the signal, so that an answer already on its way is dropped. The signal comes
  // last because a slot may call Start() at once.
  ++generation_;
  emit finished(result);
}

void FolderCompare::Progressed(quint64 generation, CompareProgress progress) {
  if (generation == generation_) emit progressed(progress);
}

void FolderCompare::Finished(quint64 generation, std::shared_ptr<const CompareResult> result) {
  if (generation != generation_) return;
  cancel_.reset();
  // A cancelled comparison leaves the last complete result in place. A new one is stored before
  // the signal so that a slot finds it.
  if (!result->cancelled) result_ = result;
  emit finished(result);
}
