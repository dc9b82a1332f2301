/*
 * Walks a folder tree with several workers that share one stack of folders and streams the
 * matching entries to a callback. SearchTree fills in Shared, pushes the root and runs one Worker
 * per thread, the calling thread included. A Worker pops a folder, lists it, tests its entries and
 * pushes the subfolders back, until the stack is empty and no folder is being read. Hits gather in
 * each Worker and go to the sink in batches, while the counters in Shared become the SearchStats.
 * ContentNeedle is built once and then only read, so the workers use it together without a lock.
 */
#include "platform/shell/model/TreeSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/shell/jobs/Jobs.h"

namespace {

// Maps A-Z to a-z and leaves other bytes alone: 'Q' is 81 - 65 + 97 = 113, 'q'. Bytes above 127
// stay as they are, so accented UTF-8 letters match only in the same case.
unsigned char g_fold[256];
const bool g_foldMade = [] {
  for (int c = 0; c < 256; ++c) g_fold[c] = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  return true;
}();

// Hits a worker keeps before it hands them on: often enough to stream,
// seldom enough that the sink's lock is no queue.
constexpr size_t kHitBatch = 256;
// A read of a file's contents.
constexpr size_t kContentRead = 1 << 20;
// getdents64's buffer: big folders in few calls.
constexpr size_t kDirentBuffer = 64 << 10;

// The layout in which getdents64 fills the buffer. Records vary in length, so the next one is
// found through d_reclen, not sizeof.
struct LinuxDirent64 {
  quint64 d_ino;
  qint64 d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// What the workers of one search have in common. The raw pointers borrow SearchTree's arguments,
// which stay valid because it does not return before the last worker is done.
struct Shared {
  QByteArray root;
  const SearchCriteria* criteria = nullptr;
  NameFilterPtr name;  // null: every name
  std::unique_ptr<ContentNeedle> needle;
  const std::atomic<bool>* cancel = nullptr;
  const std::function<void(std::vector<SearchHit>&&)>* sink = nullptr;
  const SearchAccess* access = nullptr;
  dev_t rootDevice = 0;

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<QByteArray> waiting;            // folders to read, the newest first out
  // An empty `waiting` alone does not end the search: a folder still being read may add more. Only
  // both at zero do.
  int reading = 0;                            // folders being read now
  std::set<std::pair<dev_t, ino_t>> entered;  // with followLinks only

  // Apart from `mutex`, so that a slow sink does not keep other workers from taking folders.
  std::mutex sinkMutex;
  std::atomic<qint64> folders{0}, entries{0}, found{0}, unreadable{0}, otherMounts{0}, bytesRead{0};
};

// Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
qint64 MsOf(const struct timespec& t) {
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class Worker {
 public:
  explicit Worker(Shared& s) : s_(s), buffer_(new char[kDirentBuffer]) {}

  void Run() {
    for (;;) {
      QByteArray dir;
      {
        std::unique_lock lock(s_.mutex);
        s_.wake.wait(lock,
                     [&] { return !s_.waiting.empty() || s_.reading == 0 || s_.cancel->load(); });
        if (s_.cancel->load() || s_.waiting.empty()) {
          // Wakes the workers still asleep, so that they see the end or the cancelling too.
          s_.wake.notify_all();
          break;
        }
        dir = std::move(s_.waiting.back());
        s_.waiting.pop_back();
        ++s_.reading;
      }
      ReadFolder(dir);
      {
        // The folders found go in and the count goes down under one lock. Were `reading` lowered
        // first, another worker could see nothing waiting and nothing read, and leave too early.
        std::lock_guard lock(s_.mutex);
        for (QByteArray& d : found_) s_.waiting.push_back(std::move(d));
        --s_.reading;
        // Others wake for the folders found, or to end when none is left.
        if (!found_.empty() || s_.reading == 0) s_.wake.notify_all();
      }
      found_.clear();
      if (hits_.size() >= kHitBatch) Flush();
    }
    Flush();
  }

 private:
  // The sink takes the vector by rvalue and may leave it in any state, so clear() makes it empty
  // for the next batch.
  void Flush() {
    if (hits_.empty()) return;
    std::lock_guard lock(s_.sinkMutex);
    (*s_.sink)(std::move(hits_));
    hits_.clear();
  }

  void ReadFolder(const QByteArray& dir) {
    // An entry listed as a folder may have become a link by now, and O_NOFOLLOW makes that open
    // fail. The root is exempt: the caller may name it through a link.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY |
                      (s_.criteria->followLinks || dir == s_.root ? 0 : O_NOFOLLOW);
    const int fd = s_.access->openFolder ? s_.access->openFolder(dir.constData(), flags)
                                         : ::open(dir.constData(), flags);
    if (fd < 0) {
      ++s_.unreadable;
      return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      ++s_.unreadable;
      return;
    }
    // Checked on the open descriptor, so it concerns the very folder that would be listed.
    if (!s_.criteria->otherFileSystems && st.st_dev != s_.rootDevice) {
      ::close(fd);
      ++s_.otherMounts;
      return;
    }
    if (s_.criteria->followLinks) {
      std::lock_guard lock(s_.mutex);
      if (!s_.entered.insert({st.st_dev, st.st_ino}).second) {
        ::close(fd);
        return;  // entered before: a link back up, or a second way in
      }
    }
    ++s_.folders;
    const bool atRoot = dir.size() == 1 && dir[0] == '/';
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer_.get(), kDirentBuffer);
      if (n <= 0) {
        // An error midway counts the folder as unreadable, but the entries already handled keep
        // their hits.
        if (n < 0) ++s_.unreadable;
        break;
      }
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const LinuxDirent64*>(buffer_.get() + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        Entry(fd, dir, atRoot, name, e->d_type);
      }
      if (s_.cancel->load()) break;
    }
    ::close(fd);
  }

  void Entry(int dirFd, const QByteArray& dir, bool atRoot, const char* name, unsigned char type) {
    ++s_.entries;
    const SearchCriteria& c = *s_.criteria;
    if (!c.hidden && name[0] == '.') return;
    const size_t length = std::strlen(name);
    struct stat st;
    bool haveStatus = false;
    // Some file systems do not tell the type. Anything neither folder nor link passes as DT_REG
    // here; the exact kind is read from st_mode below.
    if (type == DT_UNKNOWN) {
      if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      haveStatus = true;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    bool enter = type == DT_DIR;
    struct stat target;
    bool haveTarget = false;
    // A link whose target is gone leaves haveTarget false, so it is judged as the link itself.
    if (type == DT_LNK && c.followLinks) {
      haveTarget = ::fstatat(dirFd, name, &target, 0) == 0;
      enter = haveTarget && S_ISDIR(target.st_mode);
    }
    QByteArray path;
    const auto makePath = [&] {
      if (!path.isEmpty()) return;
      path.reserve(dir.size() + 1 + qsizetype(length));
      path.append(dir);
      if (!atRoot) path.append('/');
      path.append(name, qsizetype(length));
    };
    // Comes before the name test: a folder whose own name does not match may still hold items that
    // do.
    if (enter) {
      makePath();
      found_.push_back(path);
    }
    if (s_.name && !s_.name->Matches(QByteArrayView(name, qsizetype(length)))) return;
    if (!haveStatus && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    // Size, date and contents are those of what a followed link names.
    const struct stat& of = haveTarget ? target : st;
    const bool isDir = S_ISDIR(of.st_mode);
    // Both limits are inclusive: with minSize and maxSize at 100, a file of exactly 100 bytes
    // passes.
    if (c.minSize >= 0 || c.maxSize >= 0) {
      if (isDir || (c.minSize >= 0 && of.st_size < c.minSize) ||
          (c.maxSize >= 0 && of.st_size > c.maxSize))
        return;
    }
    const qint64 mtime = MsOf(of.st_mtim);
    if ((c.modifiedAfter >= 0 && mtime < c.modifiedAfter) ||
        (c.modifiedBefore >= 0 && mtime > c.modifiedBefore))
      return;
    if (s_.needle) {
      // The name, size and date tests come first because reading contents costs most. Only regular
      // files are opened; opening a FIFO would wait for a writer.
      if (!S_ISREG(of.st_mode) || !Holds(dirFd, name, haveTarget)) return;
    }
    makePath();
    SearchHit hit;
    hit.path = std::move(path);
    hit.size = of.st_size;
    hit.mtime = mtime;
    hit.mode = of.st_mode;
    hit.isDir = isDir;
    hit.isLink = S_ISLNK(st.st_mode);
    hits_.push_back(std::move(hit));
    ++s_.found;
  }

  // Whether the file holds the needle: read in pieces, each overlapping
  // the last by the needle's length less one, so that a text across two
  // reads is found.
  bool Holds(int dirFd, const char* name, bool followed) {
    const int fd =
        ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | (followed ? 0 : O_NOFOLLOW));
    if (fd < 0) {
      ++s_.unreadable;
      return false;
    }
    if (!content_) content_.reset(new char[kContentRead]);
    // With a needle of 5 bytes the last 4 are kept: a match with 1 to 4 bytes in this read is
    // completed by the next, and a whole one cannot be found twice.
    const qsizetype keep = s_.needle->Size() - 1;
    qsizetype have = 0;
    bool found = false;
    for (;;) {
      const ssize_t n = ::read(fd, content_.get() + have, kContentRead - size_t(have));
      if (n < 0) {
        ++s_.unreadable;
        break;
      }
      if (n == 0) break;
      s_.bytesRead += n;
      have += n;
      if (s_.needle->FoundIn(content_.get(), have)) {
        found = true;
        break;
      }
      if (s_.cancel->load()) break;
      // A read may return fewer bytes than `keep`; then all of them stay.
      const qsizetype tail = std::min(keep, have);
      std::memmove(content_.get(), content_.get() + have - tail, size_t(tail));
      have = tail;
    }
    ::close(fd);
    return found;
  }

  Shared& s_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> content_;
  std::vector<QByteArray> found_;  // folders found in the folder being read
  std::vector<SearchHit> hits_;
};

}  // namespace

ContentNeedle::ContentNeedle(const QByteArray& text) {
  text_.resize(text.size());
  for (qsizetype i = 0; i < text.size(); ++i)
    text_[i] = char(g_fold[static_cast<unsigned char>(text[i])]);
  // skip_ tells how far the window may move for the byte under its end. For "abcab" (m = 5), 'a'
  // gives 1, 'c' 2, 'b' 3 and other bytes 5. The last byte is left out of the loop, since its own
  // distance would be 0 and the search would never advance.
  const qsizetype m = text_.size();
  for (qsizetype& s : skip_) s = m;
  for (qsizetype i = 0; i + 1 < m; ++i) skip_[static_cast<unsigned char>(text_[i])] = m - 1 - i;
}

bool ContentNeedle::FoundIn(const char* data, qsizetype size) const {
  const qsizetype m = text_.size();
  if (m == 0) return true;
  if (size < m) return false;
  const auto* h = reinterpret_cast<const unsigned char*>(data);
  const auto* p = reinterpret_cast<const unsigned char*>(text_.constData());
  const unsigned char last = p[m - 1];
  // Looking for "abcab" in "xxcabcab": at i = 0 the end byte 'b' fits, but the comparison
  // backwards fails at 'x'. skip_['b'] moves i to 3, where all five bytes match.
  for (qsizetype i = 0; i + m <= size;) {
    const unsigned char c = g_fold[h[i + m - 1]];
    if (c == last) {
      qsizetype j = m - 2;
      while (j >= 0 && g_fold[h[i + j]] == p[j]) --j;
      if (j < 0) return true;
    }
    i += skip_[c];
  }
  return false;
}

SearchStats SearchTree(const QByteArray& root, const SearchCriteria& criteria, int threads,
                       const std::atomic<bool>& cancel,
                       const std::function<void(std::vector<SearchHit>&&)>& sink,
                       const SearchAccess& access) {
  auto s = std::make_shared<Shared>();
  s->root = root;
  s->criteria = &criteria;
  if (!criteria.name.text.isEmpty()) {
    auto filter = std::make_shared<const NameFilter>(criteria.name);
    if (filter->IsValid()) s->name = std::move(filter);
  }
  if (!criteria.content.isEmpty()) s->needle = std::make_unique<ContentNeedle>(criteria.content);
  s->cancel = &cancel;
  s->sink = &sink;
  s->access = &access;
  SearchStats stats;
  struct stat st;
  // stat follows links, so rootDevice is that of the folder really searched, even when the root is
  // named by a link.
  if (::stat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    stats.unreadable = 1;
    return stats;
  }
  s->rootDevice = st.st_dev;
  s->waiting.push_back(root);
  // The other workers are jobs of their own; this thread is one too. They
  // use only what `s` holds, which lives until the last of them is done.
  auto left = std::make_shared<std::atomic<int>>(std::max(1, threads) - 1);
  auto allDone = std::make_shared<std::condition_variable>();
  for (int i = 1; i < threads; ++i) {
    StartWorker([s, left, allDone] {
      LowerThreadPriority();
      Worker(*s).Run();
      // Counting down under the mutex the waiting thread uses keeps the last notification from
      // falling between its test and its sleep.
      std::lock_guard lock(s->mutex);
      if (--*left == 0) allDone->notify_all();
    });
  }
  Worker(*s).Run();
  {
    std::unique_lock lock(s->mutex);
    allDone->wait(lock, [&] { return left->load() == 0; });
  }
  stats.folders = s->folders;
  stats.entries = s->entries;
  stats.found = s->found;
  stats.unreadable = s->unreadable;
  stats.otherMounts = s->otherMounts;
  stats.bytesRead = s->bytesRead;
  stats.cancelled = cancel.load();
  return stats;
}
