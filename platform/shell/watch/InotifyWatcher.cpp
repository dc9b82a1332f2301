#include "platform/shell/watch/InotifyWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <limits.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/vcl/Exceptions.h"

namespace {

std::atomic<int> watchFailure{0};

// However busy a folder is, its changes reach the panes at least this often:
// a log written without pause never lets the quiet interval pass.
constexpr int kLongestDelayMs = 1000;

// The folder's own fate: it is deleted, moved away or its file system goes.
constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

QString ErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return QStringLiteral(
          "the system's limit of watched folders is reached (raise fs.inotify.max_user_watches)");
    case EMFILE:
      return QStringLiteral(
          "the system's limit of change watchers is reached (raise fs.inotify.max_user_instances)");
    case EACCES:
      return QStringLiteral("permission denied");
    case ENOENT:
      return QStringLiteral("the folder does not exist");
    case ENOTDIR:
      return QStringLiteral("it is not a folder");
    default:
      return QString::fromLocal8Bit(strerror(error));
  }
}

QString WatchErrorMessage(const QByteArray& folder, int error) {
  return QStringLiteral("Changes in \"%1\" are not followed: %2. Refresh the pane to see them.")
      .arg(QFile::decodeName(folder), ErrorText(error));
}

}  // namespace

void SetWatchFailureForTesting(int error) {
  watchFailure = error;
}

TInotifyWatcher::TInotifyWatcher(Sink sink) : sink_(std::move(sink)) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    throw Exception(QStringLiteral("The change notifier cannot start: %1")
                        .arg(QString::fromLocal8Bit(strerror(errno))));
  }
  inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) initErrno_ = errno;
  // Room for many events per read; inotify_event is aligned for the first.
  buffer_.resize(64 * 1024);
  thread_ = std::thread([this] { Run(); });
}

TInotifyWatcher::~TInotifyWatcher() {
  Stop();
  if (inotifyFd_ >= 0) close(inotifyFd_);
  close(wakeFd_);
}

void TInotifyWatcher::Stop() {
  {
    std::lock_guard lock(arming_->mutex);
    arming_->stopped = true;
  }
  arming_->settledChanged.notify_all();
  if (!thread_.joinable()) return;
  stop_ = true;
  const uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
  thread_.join();
}

void TInotifyWatcher::SetWatches(std::map<QByteArray, TWatchRequest> watches) {
  {
    std::lock_guard lock(mutex_);
    wanted_.swap(watches);
    ++asked_;
  }
  const uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
  // `watches` (the old set) is freed here, outside the lock.
}

bool TInotifyWatcher::IsArmed(const QByteArray& folder) const {
  std::lock_guard lock(mutex_);
  return watching_.count(folder) != 0;
}

qint64 TInotifyWatcher::ArmedSince(const QByteArray& folder) const {
  std::lock_guard lock(mutex_);
  const auto it = watching_.find(folder);
  return it != watching_.end() ? it->second : -1;
}

TInotifyWatcher::ArmingWait TInotifyWatcher::WaitForArming(const QByteArray& folder) const {
  quint64 asked = 0;
  {
    std::lock_guard lock(mutex_);
    if (!wanted_.count(folder)) return {};
    asked = asked_;
  }
  return [arming = arming_, asked](std::chrono::milliseconds timeout) {
    std::unique_lock lock(arming->mutex);
    arming->settledChanged.wait_for(lock, timeout,
                                    [&] { return arming->stopped || arming->settled >= asked; });
  };
}

void TInotifyWatcher::Publish() {
  std::map<QByteArray, qint64> watching;
  for (const auto& [folder, a] : armed_) {
    if (a.wd >= 0) watching.emplace(folder, a.since);
  }
  std::lock_guard lock(mutex_);
  watching_.swap(watching);
}

void TInotifyWatcher::Run() {
  while (!stop_) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
    const nfds_t count = inotifyFd_ >= 0 ? 2 : 1;
    const int n = poll(fds, count, NextTimeoutMs(Clock::now()));
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (fds[0].revents & POLLIN)) {
      uint64_t value = 0;
      (void)!read(wakeFd_, &value, sizeof value);
      if (stop_) break;
      Reconcile();
    }
    if (n > 0 && count == 2 && (fds[1].revents & POLLIN)) ReadEvents();
    Flush(Clock::now());
  }
}

// Brings the kernel's watches in line with the wanted folders.
void TInotifyWatcher::Reconcile() {
  std::map<QByteArray, TWatchRequest> wanted;
  quint64 asked = 0;
  {
    std::lock_guard lock(mutex_);
    wanted = wanted_;
    asked = asked_;
  }
  for (auto it = armed_.begin(); it != armed_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    Detach(it->first, it->second.wd);
    pending_.erase(it->first);
    it = armed_.erase(it);
  }
  for (const auto& [folder, request] : wanted) {
    Armed& a = armed_[folder];
    a.generation = request.generation;
    // The kernel's mask only grows (IN_MASK_ADD); fewer kinds are filtered here.
    const bool covered = a.wd >= 0 && (InotifyMaskFor(a.kinds) | InotifyMaskFor(request.kinds)) ==
                                          InotifyMaskFor(a.kinds);
    if (covered) {
      a.kinds = request.kinds;
      continue;
    }
    a.kinds = request.kinds;
    // Folders that failed or went away are tried again at every change of the
    // wanted set (other panes may have freed watches), but reported once per
    // generation.
    const int wd = AddWatch(folder, request.kinds);
    const int error = errno;
    if (wd < 0) {
      a.wd = -1;
      if (request.generation > a.reportedGeneration) {
        a.reportedGeneration = request.generation;
        // A folder that is not there is no news: its listing says so, and
        // the Desktop's folder need not exist at all.
        if (error != ENOENT && error != ENOTDIR) {
          Pending& p = Touch(folder);
          p.error = WatchErrorMessage(folder, error);
          p.resolved.clear();
          p.urgent = true;
          a.shownError = p.error;
        }
      }
      continue;
    }
    a.reportedGeneration = request.generation;
    Attach(folder, a, wd);
  }
  Publish();
  {
    std::lock_guard lock(arming_->mutex);
    arming_->settled = asked;
  }
  arming_->settledChanged.notify_all();
}

int TInotifyWatcher::AddWatch(const QByteArray& folder, TKindBits kinds) const {
  if (inotifyFd_ < 0) {
    errno = initErrno_;
    return -1;
  }
  if (const int injected = watchFailure.load()) {
    errno = injected;
    return -1;
  }
  // The kernel's mask only grows (IN_MASK_ADD); fewer kinds are filtered here.
  const uint32_t mask = InotifyMaskFor(kinds) | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                        IN_EXCL_UNLINK | IN_MASK_ADD;
  if (folder.size() < PATH_MAX) return inotify_add_watch(inotifyFd_, folder.constData(), mask);
  // A path too long for the kernel: watch it through a descriptor walked to it.
  const TFd dir(OpenDirectory(folder, O_PATH));
  if (!dir.IsOpen()) return -1;
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(dir.Get());
  return inotify_add_watch(inotifyFd_, link.constData(), mask);
}

void TInotifyWatcher::Attach(const QByteArray& folder, Armed& a, int wd) {
  a.wd = wd;
  // A new watch, or one that now reports more kinds: changes before this
  // moment may have gone unreported.
  a.since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  // Its panes hear of it at once: one whose listing began before this moment
  // may have missed a change, and lists again.
  Pending& p = Touch(folder);
  p.armed = true;
  p.urgent = true;
  if (!a.shownError.isEmpty()) {
    // The warning shown for this folder no longer holds.
    p.resolved = std::exchange(a.shownError, QString());
    p.error.clear();
  }
  auto& folders = folderOfWd_[wd];
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
    folders.push_back(folder);
  }
}

void TInotifyWatcher::Detach(const QByteArray& folder, int wd) {
  if (wd < 0) return;
  const auto it = folderOfWd_.find(wd);
  if (it == folderOfWd_.end()) return;
  auto& folders = it->second;
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
  if (!folders.empty()) return;
  folderOfWd_.erase(it);
  // Its IN_IGNORED finds no folder any more and is skipped.
  inotify_rm_watch(inotifyFd_, wd);
}

void TInotifyWatcher::ReadEvents() {
  for (;;) {
    const ssize_t length = read(inotifyFd_, buffer_.data(), buffer_.size());
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) return;
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer_.data() + at, sizeof event);
      const char* name = event.len ? buffer_.data() + at + sizeof event : nullptr;
      HandleEvent(event.wd, event.mask, name);
      at += ssize_t(sizeof event + event.len);
    }
  }
}

void TInotifyWatcher::HandleEvent(int wd, uint32_t mask, const char* name) {
  if (mask & IN_Q_OVERFLOW) {
    // Events were lost; every watched folder must be listed again, and its
    // changes are complete only from now on.
    const qint64 now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    for (auto& [folder, a] : armed_) {
      if (a.wd >= 0) Touch(folder).overflow = true, a.since = now;
    }
    Publish();
    return;
  }
  const auto it = folderOfWd_.find(wd);
  if (it == folderOfWd_.end()) return;  // a watch dropped since
  if (mask & kSelfGone) {
    FolderGone(wd, (mask & IN_MOVE_SELF) != 0);
    return;
  }
  if (!name || !*name) return;  // the folder's own attributes: no entry changed
  const TKindBits kinds = KindsOfInotifyEvent(mask);
  const QByteArray entry(name);
  for (const QByteArray& folder : it->second) {
    const auto armedIt = armed_.find(folder);
    const TKindBits wanted = armedIt != armed_.end() ? kinds & armedIt->second.kinds : 0;
    if (!wanted) continue;
    Pending& p = Touch(folder);
    const auto at = p.index.constFind(entry);
    if (at == p.index.cend()) {
      p.index.insert(entry, p.names.size());
      p.names.emplace_back(entry, wanted);
    } else {
      p.names[*at].second |= wanted;
    }
  }
}

void TInotifyWatcher::FolderGone(int wd, bool removeWatch) {
  const auto it = folderOfWd_.find(wd);
  const std::vector<QByteArray> folders = std::move(it->second);
  folderOfWd_.erase(it);
  // A moved folder keeps its watch on the inode elsewhere; a deleted or
  // unmounted one has lost it already.
  if (removeWatch) inotify_rm_watch(inotifyFd_, wd);
  for (const QByteArray& folder : folders) {
    Armed& a = armed_[folder];
    a.wd = -1;
    // Its panes hear that it is gone; a retry that fails is no news.
    a.reportedGeneration = a.generation;
    Touch(folder).gone = true;
  }
  Publish();
}

TInotifyWatcher::Pending& TInotifyWatcher::Touch(const QByteArray& folder) {
  const Clock::time_point now = Clock::now();
  auto [it, added] = pending_.try_emplace(folder);
  if (added) it->second.first = now;
  it->second.last = now;
  return it->second;
}

TInotifyWatcher::Clock::time_point TInotifyWatcher::Due(const Pending& p) const {
  if (p.urgent) return p.last;
  // Wait until one whole quiet interval passes with no new change.
  const int quiet = std::max(0, VirtualShellNotifyRefreshRate.load(std::memory_order_relaxed));
  const int longest = std::max(kLongestDelayMs, quiet);
  return std::min(p.last + std::chrono::milliseconds(quiet),
                  p.first + std::chrono::milliseconds(longest));
}

int TInotifyWatcher::NextTimeoutMs(Clock::time_point now) const {
  if (pending_.empty()) return -1;
  Clock::time_point next = Clock::time_point::max();
  for (const auto& [folder, p] : pending_) next = std::min(next, Due(p));
  if (next <= now) return 0;
  // Round up so that the wait never ends just before the folder is due.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
  return int(std::min<int64_t>(wait.count(), 60'000));
}

void TInotifyWatcher::Flush(Clock::time_point now) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (Due(it->second) > now) {
      ++it;
      continue;
    }
    Pending& p = it->second;
    if (p.gone) {
      // Build and checkout tools delete a folder and make it again at once:
      // when it is back, it is watched again and listed anew, not left.
      const auto armedIt = armed_.find(it->first);
      if (armedIt != armed_.end() && armedIt->second.wd < 0) {
        const int wd = AddWatch(it->first, armedIt->second.kinds);
        if (wd >= 0) {
          Attach(it->first, armedIt->second, wd);
          p.gone = false;
          p.overflow = true;
          Publish();
        }
      }
    }
    TFolderChanges changes;
    changes.folder = it->first;
    changes.names = std::move(p.names);
    changes.gone = p.gone;
    changes.overflow = p.overflow;
    changes.armed = p.armed;
    changes.error = std::move(p.error);
    changes.resolved = std::move(p.resolved);
    it = pending_.erase(it);
    sink_(std::move(changes));
  }
}
