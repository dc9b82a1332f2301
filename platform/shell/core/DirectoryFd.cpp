/*
 * Opens and stats absolute paths, also those too long for one system call, and creates missing
 * chains of folders. A short path goes straight to open or stat. A longer one is walked with
 * openat, each descriptor serving as the base of the next step and then closed. StatPath builds on
 * that walk: it opens the parent folder and stats the last component relative to it.
 */
#include "platform/shell/core/DirectoryFd.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TFd::~TFd() {
  if (fd_ >= 0) ::close(fd_);
}

bool MakeDirectories(const QByteArray& path, mode_t mode) {
  if (::mkdir(path.constData(), mode) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  // ENOENT means a parent is missing: with only "/a" present, "/a/b/c" recurses to make "/a/b",
  // then tries "c" again. Reaching the root slash ends the recursion.
  const qsizetype slash = path.lastIndexOf('/');
  if (slash <= 0 || !MakeDirectories(path.left(slash), mode)) return false;
  return ::mkdir(path.constData(), mode) == 0 || errno == EEXIST;
}

int OpenDirectory(const QByteArray& path, int extraFlags) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags;
  if (!path.startsWith('/') || path.contains('\0')) {
    errno = EINVAL;
    return -1;
  }
  if (path.size() < PATH_MAX) return ::open(path.constData(), flags);
  // Too long for one call: open the longest leading part that fits, then
  // the rest relative to it, each step below PATH_MAX.
  int dir = -1;
  qsizetype at = 0;  // start of the part not yet opened
  while (at < path.size()) {
    qsizetype end = path.size();
    if (end - at >= PATH_MAX) {
      // Searching back from this index keeps the part at PATH_MAX - 1 bytes or less, leaving room
      // for the terminating NUL.
      end = path.lastIndexOf('/', at + PATH_MAX - 1);
      if (end <= at) {
        // One component longer than any name may be.
        if (dir >= 0) ::close(dir);
        errno = ENAMETOOLONG;
        return -1;
      }
    }
    QByteArray part = path.mid(at, end - at);
    if (part.isEmpty()) part = "/";
    const bool last = end >= path.size();
    const int next = ::openat(dir >= 0 ? dir : AT_FDCWD, part.constData(),
                              last ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Saved because the close below may overwrite errno.
    const int error = errno;
    if (dir >= 0) ::close(dir);
    if (next < 0) {
      errno = error;
      return -1;
    }
    dir = next;
    at = end;
    while (at < path.size() && path[at] == '/') ++at;
  }
  return dir;
}

int StatPath(const QByteArray& path, struct stat* st) {
  if (path.size() < PATH_MAX) return ::stat(path.constData(), st);
  const qsizetype slash = path.lastIndexOf('/');
  if (slash <= 0 || path.contains('\0')) {
    errno = slash <= 0 ? ENAMETOOLONG : EINVAL;
    return -1;
  }
  const TFd dir(OpenDirectory(path.left(slash), O_PATH));
  // A TFd that holds -1 closes nothing, so OpenDirectory's errno reaches the caller.
  if (!dir.IsOpen()) return -1;
  return ::fstatat(dir.Get(), path.constData() + slash + 1, st, 0);
}
