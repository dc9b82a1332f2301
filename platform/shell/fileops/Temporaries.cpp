#include "platform/shell/fileops/Temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/Namespace.h"
#include "platform/shell/fileops/FileSystem.h"

namespace temporaries {

namespace {

constexpr QByteArrayView kPrefix = ".hexapane-";
constexpr QByteArrayView kNewItemPrefix = ".hexapane-new-";
constexpr QByteArrayView kSuffix = ".part";

bool AllOf(QByteArrayView s, bool (*ok)(char)) {
  if (s.isEmpty()) return false;
  for (const char c : s)
    if (!ok(c)) return false;
  return true;
}

bool IsBase36(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Reads a small file whole; empty when it cannot.
QByteArray ReadAll(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  QByteArray content;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && content.size() < (1 << 20);)
    content.append(buf, n);
  ::close(fd);
  return content;
}

QByteArray ReadAll(const char* path) {
  return ReadAll(AT_FDCWD, path);
}

// A process as its journals name it: the pid, its start time in clock
// ticks after boot (field 22 of /proc/<pid>/stat) and the boot's id. The
// start time tells a pid used again by another process apart.
struct Identity {
  QByteArray pid, start, boot;
  bool operator==(const Identity&) const = default;
};

QByteArray StartTicksOf(const QByteArray& pid) {
  const QByteArray stat = ReadAll(("/proc/" + pid + "/stat").constData());
  // The command in parentheses may hold blanks and parentheses: the fields
  // are counted from the last ')', which is field 2.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  return fields.size() > 19 ? fields[19] : QByteArray();  // field 22
}

QByteArray BootId() {
  QByteArray id = ReadAll("/proc/sys/kernel/random/boot_id").trimmed();
  id.replace('-', "");
  return id;
}

const Identity& Self() {
  static const Identity self = [] {
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    return Identity{pid, StartTicksOf(pid), BootId()};
  }();
  return self;
}

QByteArray JournalName(const Identity& id, quint64 n) {
  return id.pid + '_' + id.start + '_' + id.boot + '_' + QByteArray::number(n);
}

std::optional<Identity> IdentityOfJournal(const QByteArray& name) {
  const QList<QByteArray> parts = name.split('_');
  if (parts.size() != 4) return std::nullopt;
  for (const QByteArray& p : parts)
    if (p.isEmpty()) return std::nullopt;
  return Identity{parts[0], parts[1], parts[2]};
}

// False only when the process is surely gone: another boot, no such pid,
// or the pid taken by a process that started at another time. A process
// that cannot be looked at counts as running.
bool Running(const Identity& id) {
  if (id == Self() || Self().boot.isEmpty()) return true;
  if (id.boot != Self().boot) return false;
  bool ok = false;
  id.pid.toLongLong(&ok);
  if (!ok) return false;
  struct stat st {};
  if (::stat(("/proc/" + id.pid).constData(), &st) != 0) return errno != ENOENT;
  const QByteArray start = StartTicksOf(id.pid);
  return start.isEmpty() || start == id.start;
}

// The folders a journal names: whole lines only (a line cut short by a kill
// names no folder), each percent-encoded.
QList<QByteArray> FoldersOf(const QByteArray& content) {
  QList<QByteArray> folders;
  QList<QByteArray> lines = content.split('\n');
  lines.removeLast();  // after the last line end
  for (const QByteArray& line : lines) {
    const QByteArray folder = QByteArray::fromPercentEncoding(line);
    if (folder.startsWith('/') && !folder.contains('\0')) folders.append(folder);
  }
  return folders;
}

// Opens `path` a component at a time without following any symbolic link;
// -1 when one of them is a link (or not a folder).
int OpenWithoutLinks(const QByteArray& path) {
  int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const QByteArray& part : path.split('/')) {
    if (dir < 0) break;
    if (part.isEmpty() || part == ".") continue;
    const int next = part == ".." ? -1
                                  : ::openat(dir, part.constData(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  return dir;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the temporaries of `folder` that no running copy may be writing.
void CleanFolder(const QByteArray& folder, const timespec& before, CleanupReport& report) {
  const TFd dir(OpenWithoutLinks(folder));
  if (!dir.IsOpen()) return;
  DIR* listing = ::fdopendir(::dup(dir.Get()));
  if (!listing) return;
  QList<QByteArray> names;
  while (const dirent* e = ::readdir(listing))
    if (IsTemporaryName(e->d_name)) names.append(e->d_name);
  ::closedir(listing);
  const uid_t uid = ::getuid();
  for (const QByteArray& name : names) {
    struct stat st {};
    if (::fstatat(dir.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A file or a link (links are copied through temporaries too); the
    // link itself goes, never what it points to.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    // The change time, not the modification time: a copy gives its
    // temporary the source's modification time before the rename.
    if (st.st_uid != uid || !Before(st.st_ctim, before)) continue;
    if (::unlinkat(dir.Get(), name.constData(), 0) == 0)
      report.removed.append(JoinPath(folder, name));
  }
}

}  // namespace

bool IsTemporaryName(QByteArrayView name) {
  if (!name.endsWith(kSuffix)) return false;
  const QByteArrayView body = name.chopped(kSuffix.size());
  if (body.startsWith(kNewItemPrefix)) return AllOf(body.sliced(kNewItemPrefix.size()), IsHex);
  return body.startsWith(kPrefix) && AllOf(body.sliced(kPrefix.size()), IsBase36);
}

QByteArray NewTemporaryName() {
  return kPrefix.toByteArray() + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
         kSuffix.toByteArray();
}

QByteArray JournalDir() {
  QByteArray base = qgetenv("XDG_STATE_HOME");
  if (!base.startsWith('/')) base = JoinPath(HomeDirectoryRaw(), ".local/state");
  return CleanPath(base + "/hexapane/temporaries");
}

// --- Journal -------------------------------------------------------------------

Journal::Journal(FileSystem& fs, QByteArray dir) : fs_(fs), dir_(std::move(dir)) {}

Journal::~Journal() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.constData());
}

void Journal::Note(const QByteArray& folder) {
  if (noted_.contains(folder)) return;
  noted_.insert(folder);
  if (fd_ < 0) {
    static std::atomic<quint64> next{0};
    if (Self().start.isEmpty() || Self().boot.isEmpty() || !MakeDirectories(dir_, 0700)) return;
    path_ = JoinPath(dir_, JournalName(Self(), next.fetch_add(1)));
    fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
  }
  // The folder as the kernel names it, so that the clean-up can reach it
  // without following a link.
  QByteArray real;
  if (fs_.RealPath(folder, &real) != 0) real = folder;
  // One write a line: a kill leaves a line whole or not at all.
  const QByteArray line = real.toPercentEncoding("/") + '\n';
  if (::write(fd_, line.constData(), size_t(line.size())) != line.size()) noted_.remove(folder);
}

// --- clean-up ------------------------------------------------------------------

CleanupReport CleanUp(const QByteArray& journalDir, timespec before,
                      const std::atomic<bool>& cancelled) {
  CleanupReport report;
  const TFd dir(OpenDirectory(journalDir, O_NOFOLLOW));
  if (!dir.IsOpen()) return report;
  struct Found {
    QByteArray name;
    QList<QByteArray> folders;
  };
  QList<Found> gone;
  QSet<QByteArray> inUse;  // folders a running Hexapane has noted
  {
    DIR* listing = ::fdopendir(::dup(dir.Get()));
    if (!listing) return report;
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(listing))
      if (e->d_name[0] != '.') names.append(e->d_name);
    ::closedir(listing);
    for (const QByteArray& name : names) {
      const std::optional<Identity> id = IdentityOfJournal(name);
      if (!id) continue;
      const QList<QByteArray> folders = FoldersOf(ReadAll(dir.Get(), name.constData()));
      if (Running(*id)) {
        for (const QByteArray& f : folders) inUse.insert(f);
      } else {
        gone.append({name, folders});
      }
    }
  }
  for (const Found& journal : gone) {
    bool kept = false;
    for (const QByteArray& folder : journal.folders) {
      if (cancelled.load()) return report;
      if (inUse.contains(folder)) {
        kept = true;  // tried again at the next start
        continue;
      }
      CleanFolder(folder, before, report);
    }
    if (!kept && ::unlinkat(dir.Get(), journal.name.constData(), 0) == 0) ++report.journalsRemoved;
  }
  return report;
}

timespec ProcessStart() {
  // The start is counted in clock ticks on the boot-time clock; the wall
  // clock's time of it is now less the time passed since. One tick early,
  // so that nothing this process's copies write counts as older.
  const long ticks = ::sysconf(_SC_CLK_TCK);
  bool ok = false;
  const qint64 startTicks = Self().start.toLongLong(&ok);
  timespec now{}, sinceBoot{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
  if (!ok || ticks <= 0) return now;
  const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
  const qint64 started = ns(now) - ns(sinceBoot) + (startTicks - 1) * (1000000000 / ticks);
  return timespec{time_t(started / 1000000000), long(started % 1000000000)};
}

CancelFlag StartCleanup(QObject* receiver, std::function<void(CleanupReport)> done) {
  return StartCleanup(JournalDir(), ProcessStart(), receiver, std::move(done));
}

CancelFlag StartCleanup(QByteArray journalDir, timespec before, QObject* receiver,
                        std::function<void(CleanupReport)> done) {
  CancelFlag cancelled = NewCancelFlag();
  std::shared_ptr<JobChannel> channel = receiver ? MakeClosingChannel(receiver) : nullptr;
  // The folders may be on any mount, a dead one too: a thread of its own.
  StartWorker([journalDir = std::move(journalDir), before, cancelled, channel,
               done = std::move(done)]() mutable {
    LowerThreadPriority();
    CleanupReport report = CleanUp(journalDir, before, *cancelled);
    if (cancelled->load() || !channel || !done) return;
    channel->Post([done = std::move(done), report = std::move(report)] { done(report); });
  });
  return cancelled;
}

}  // namespace temporaries
