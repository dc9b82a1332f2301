/*
 * Wraps Linux system calls in methods that hand the error back as a negative number, so callers
 * need not read errno. Err and Err64 translate the result right at the call, and Retry sits inside
 * them where a call is repeated after a signal. The methods keep nothing in the object;
 * LinkAnonymous alone remembers, for the whole process, which form of linking works. Rename builds
 * on its siblings: RenameExclusive, then HardLink, then a look with Lstat, while
 * RenameInLongFolder steps in for paths over the kernel's limit. ErrorText turns the resulting
 * codes into sentences for the user.
 */
#include "platform/shell/fileops/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <QString>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/FileName.h"

namespace {

// Has to wrap the call directly, because any library call in between may overwrite errno. A failed
// open with ENOENT (2) becomes -2, while a descriptor such as 5 passes through unchanged.
int Err(int r) {
  return r < 0 ? -errno : r;
}

qint64 Err64(qint64 r) {
  return r < 0 ? -qint64(errno) : r;
}

// Retries a call the kernel interrupted for a signal.
template <class F>
auto Retry(F f) {
  // Hands back the raw result and leaves errno alone, so the Err or Err64 around it can still read
  // the cause.
  for (;;) {
    auto r = f();
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

int FileSystem::Lstat(const QByteArray& path, struct stat* st) {
  return Err(::lstat(path.constData(), st));
}

int FileSystem::Stat(const QByteArray& path, struct stat* st) {
  return Err(::stat(path.constData(), st));
}

int FileSystem::Fstat(int fd, struct stat* st) {
  return Err(::fstat(fd, st));
}

int FileSystem::ListDir(const QByteArray& dir, QList<QByteArray>* names) {
  DIR* d = ::opendir(dir.constData());
  if (!d) return -errno;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared first. Names read before an error stay in the list.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names->append(QByteArray(n));
  }
  // Kept before closedir, which may set errno itself. At a normal end it is 0, and so is the
  // result.
  const int err = errno;
  ::closedir(d);
  return -err;
}

int FileSystem::OpenRead(const QByteArray& path) {
  // O_NOFOLLOW makes a final symbolic link fail with ELOOP instead of opening its target.
  return Err(Retry([&] { return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); }));
}

int FileSystem::CreateExclusive(const QByteArray& path, mode_t mode) {
  return Err(Retry([&] {
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  }));
}

// O_EXCL is left out on purpose here: together with O_TMPFILE it would forbid naming the file
// later, and LinkAnonymous would fail.
int FileSystem::CreateAnonymous(const QByteArray& dir, mode_t mode) {
  return Err(
      Retry([&] { return ::open(dir.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode); }));
}

int FileSystem::LinkAnonymous(int fd, const QByteArray& path) {
  // The descriptor itself where the system lets the user link it (a
  // privilege on older kernels; it fails with ENOENT without one), else its
  // name in /proc, which any user may link but costs a look-up of its own.
  static std::atomic<bool> emptyPathWorks{true};
  if (emptyPathWorks.load(std::memory_order_relaxed)) {
    const int r = Err(::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH));
    // Success and every error but ENOENT are final. ENOENT is ambiguous, as the destination folder
    // may be missing too, so the second form decides.
    if (r != -ENOENT) return r;
  }
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  const int r = Err(::linkat(AT_FDCWD, proc, AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW));
  // Only a success here shows that the first form was at fault, and later calls then skip it. With
  // a missing folder both forms fail and the flag stays true. Relaxed order is enough, since the
  // flag guards no other data and a stale value costs one extra call.
  if (r == 0) emptyPathWorks.store(false, std::memory_order_relaxed);
  return r;
}

int FileSystem::Close(int fd) {
  // Not retried: Linux releases the descriptor even when close reports EINTR, and a second close
  // could hit a file another thread has just opened under the same number.
  return Err(::close(fd));
}

int FileSystem::CloneFile(int in, int out) {
  // The request goes to the destination, with the source as its argument.
  return Err(::ioctl(out, FICLONE, in));
}

qint64 FileSystem::CopyRange(int in, int out, qint64 len) {
  // Null offsets make the kernel use and advance both files' own positions, so repeated calls
  // carry on where the last one stopped. The count may be less than `len`, and 0 means the source
  // is at its end.
  return Err64(Retry([&] { return ::copy_file_range(in, nullptr, out, nullptr, size_t(len), 0); }));
}

qint64 FileSystem::Read(int fd, char* buf, qint64 len) {
  return Err64(Retry([&] { return ::read(fd, buf, size_t(len)); }));
}

qint64 FileSystem::Write(int fd, const char* buf, qint64 len) {
  return Err64(Retry([&] { return ::write(fd, buf, size_t(len)); }));
}

qint64 FileSystem::Seek(int fd, qint64 offset, int whence) {
  return Err64(::lseek(fd, off_t(offset), whence));
}

int FileSystem::Ftruncate(int fd, qint64 length) {
  return Err(Retry([&] { return ::ftruncate(fd, off_t(length)); }));
}

int FileSystem::Fsync(int fd) {
  return Err(::fsync(fd));
}

int FileSystem::FsyncPath(const QByteArray& path) {
  // A read-only open also works on a folder, whose fsync makes new or renamed entries in it
  // durable. A final symbolic link is refused.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -errno;
  // Translated before close can change errno.
  const int r = Err(::fsync(fd));
  ::close(fd);
  return r;
}

int FileSystem::SyncFs(const QByteArray& path) {
  // O_DIRECTORY means `path` has to be a folder; a plain file gives -ENOTDIR.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return -errno;
  const int r = Err(::syncfs(fd));
  ::close(fd);
  return r;
}

int FileSystem::Fchmod(int fd, mode_t mode) {
  return Err(::fchmod(fd, mode));
}

int FileSystem::Futimens(int fd, const struct timespec times[2]) {
  return Err(::futimens(fd, times));
}

int FileSystem::Fchown(int fd, uid_t uid, gid_t gid) {
  return Err(::fchown(fd, uid, gid));
}

int FileSystem::Lchown(const QByteArray& path, uid_t uid, gid_t gid) {
  return Err(::lchown(path.constData(), uid, gid));
}

int FileSystem::ListXattrs(const QByteArray& path, QList<QByteArray>* names) {
  names->clear();
  QByteArray buf;
  for (;;) {
    // Asks for the size first, then reads. If the list grows between the two calls, ERANGE starts
    // over; if it shrinks, truncate drops the unused tail.
    const ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
    if (size < 0) return -errno;
    if (size == 0) return 0;
    buf.resize(size);
    const ssize_t n = ::llistxattr(path.constData(), buf.data(), size_t(buf.size()));
    if (n < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (n < 0) return -errno;
    buf.truncate(n);
    break;
  }
  // Each name ends in a null byte, so "user.a\0user.b\0" splits into three parts, the last one
  // empty and skipped.
  for (const QByteArray& name : buf.split('\0'))
    if (!name.isEmpty()) names->append(name);
  return 0;
}

int FileSystem::GetXattr(const QByteArray& path, const QByteArray& name, QByteArray* value) {
  for (;;) {
    const ssize_t size = ::lgetxattr(path.constData(), name.constData(), nullptr, 0);
    if (size < 0) return -errno;
    value->resize(size);
    // An empty value has to return here, since a read with length 0 would only ask for the size
    // again.
    if (size == 0) return 0;
    const ssize_t n =
        ::lgetxattr(path.constData(), name.constData(), value->data(), size_t(value->size()));
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return -errno;
    value->truncate(n);
    return 0;
  }
}

int FileSystem::SetXattr(const QByteArray& path, const QByteArray& name, const QByteArray& value) {
  // Flags of 0 create the attribute or replace its value.
  return Err(
      ::lsetxattr(path.constData(), name.constData(), value.constData(), size_t(value.size()), 0));
}

int FileSystem::SetXattrFd(int fd, const QByteArray& name, const QByteArray& value) {
  return Err(::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0));
}

int FileSystem::SetTimes(const QByteArray& path, const struct timespec times[2]) {
  return Err(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW));
}

int FileSystem::Chmod(const QByteArray& path, mode_t mode) {
  // Follows a final link, unlike Lchown and SetTimes.
  return Err(::chmod(path.constData(), mode));
}

int FileSystem::Mkdir(const QByteArray& path, mode_t mode) {
  return Err(::mkdir(path.constData(), mode));
}

int FileSystem::Rmdir(const QByteArray& path) {
  return Err(::rmdir(path.constData()));
}

int FileSystem::Unlink(const QByteArray& path) {
  return Err(::unlink(path.constData()));
}

int FileSystem::Symlink(const QByteArray& target, const QByteArray& path) {
  return Err(::symlink(target.constData(), path.constData()));
}

int FileSystem::Readlink(const QByteArray& path, QByteArray* target) {
  QByteArray buf(PATH_MAX, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::readlink(path.constData(), buf.data(), size_t(buf.size()));
    if (n < 0) return -errno;
    // readlink cuts a long target silently and adds no null byte, so a full buffer may hold only
    // part of it. With 4096 bytes, a result of 4095 is complete, while 4096 doubles the buffer and
    // reads again.
    if (n < buf.size()) {
      *target = buf.left(n);
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
}

namespace {

// A rename within one folder whose path is longer than the kernel takes in
// one call: relative to the folder, opened a few components at a time.
// -ENAMETOOLONG when the two are not in one folder.
int RenameInLongFolder(const QByteArray& from, const QByteArray& to, unsigned flags) {
  const QByteArray dir = ParentPath(from);
  if (dir != ParentPath(to)) return -ENAMETOOLONG;
  // O_PATH gives a handle to start look-ups from without needing read permission on the folder.
  // Only the two last names then go to the kernel, so the length of the folder's path no longer
  // counts.
  const TFd fd(OpenDirectory(dir, O_PATH));
  if (!fd.IsOpen()) return -errno;
  return Err(
      ::renameat2(fd.Get(), BaseName(from).constData(), fd.Get(), BaseName(to).constData(), flags));
}

}  // namespace

int FileSystem::Rename(const QByteArray& from, const QByteArray& to, bool noReplace) {
  if (!noReplace) {
    const int r = Err(::rename(from.constData(), to.constData()));
    return r == -ENAMETOOLONG ? RenameInLongFolder(from, to, 0) : r;
  }
  const int r = RenameExclusive(from, to);
  // These three say that the exclusive form is not supported; anything else, -EEXIST included, is
  // the real answer.
  if (r != -EINVAL && r != -ENOSYS && r != -EOPNOTSUPP) return r;
  // A file system without RENAME_NOREPLACE (some network ones): a hard link
  // fails on an existing name just the same, then the old name goes.
  const int l = HardLink(from, to);
  if (l == 0) {
    Unlink(from);
    return 0;
  }
  if (l == -EEXIST) return -EEXIST;
  // No hard links either (FAT): look, then rename; a small window remains.
  struct stat st;
  // Lstat, not Stat, so that a dangling link also counts as a taken name. Folders come this way
  // too, as they cannot be hard-linked.
  if (Lstat(to, &st) == 0) return -EEXIST;
  return Err(::rename(from.constData(), to.constData()));
}

int FileSystem::RenameExclusive(const QByteArray& from, const QByteArray& to) {
  const int r =
      Err(::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
  return r == -ENAMETOOLONG ? RenameInLongFolder(from, to, RENAME_NOREPLACE) : r;
}

int FileSystem::HardLink(const QByteArray& from, const QByteArray& to) {
  return Err(::link(from.constData(), to.constData()));
}

int FileSystem::RealPath(const QByteArray& path, QByteArray* resolved) {
  // With a null buffer realpath allocates the result, which has to be freed here. `resolved` is
  // untouched on failure.
  char* r = ::realpath(path.constData(), nullptr);
  if (!r) return -errno;
  *resolved = QByteArray(r);
  ::free(r);
  return 0;
}

int FileSystem::Access(const QByteArray& path, int mode) {
  return ::access(path.constData(), mode) == 0 ? 0 : -errno;
}

std::shared_ptr<FileSystem> RealFileSystem() {
  // Initialised once, even when several threads make the first call together.
  static const std::shared_ptr<FileSystem> fs = std::make_shared<FileSystem>();
  return fs;
}

QString ErrorText(int err) {
  // Takes either sign, so a method's -ENOSPC and a plain ENOSPC give the same sentence.
  if (err < 0) err = -err;
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("There is not enough space on the disk.");
    case EACCES:
    case EPERM:
      return QStringLiteral("Permission denied.");
    case ENAMETOOLONG:
      return QStringLiteral("The name is too long for this file system.");
    case ENOENT:
      return QStringLiteral("The item no longer exists.");
    case EROFS:
      return QStringLiteral("The disk is read-only.");
    case EEXIST:
      return QStringLiteral("An item with this name already exists.");
    case ENOTEMPTY:
      return QStringLiteral("The folder is not empty.");
    case EIO:
      return QStringLiteral("The disk could not be read or written (input/output error).");
    case EXDEV:
      return QStringLiteral("The items are on different disks.");
    case EINVAL:
      return QStringLiteral("The name is not allowed here.");
    default:
      return QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char('.');
  }
}
