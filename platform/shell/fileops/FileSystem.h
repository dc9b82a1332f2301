#pragma once
// The file-system calls the file operations make, behind one small
// interface, so that a test can make the disk run full mid-copy or a folder
// refuse a write without needing a real full disk or a non-root user. The
// real implementation is a thin layer over the system calls. Every call
// returns 0 (or a count / descriptor) on success and -errno on failure;
// nothing throws. Paths are raw bytes.
#include <sys/stat.h>
#include <sys/types.h>
#include <QByteArray>
#include <QList>
#include <memory>

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Never follows a final symbolic link.
  virtual int Lstat(const QByteArray& path, struct stat* st);
  virtual int Stat(const QByteArray& path, struct stat* st);
  virtual int Fstat(int fd, struct stat* st);
  // Names in a directory, without "." and "..", in directory order.
  virtual int ListDir(const QByteArray& dir, QList<QByteArray>* names);
  virtual int OpenRead(const QByteArray& path);
  // Whether calls may come from several threads at once (small files are
  // copied so). A test's file system whose faults follow the order of its
  // calls says no.
  virtual bool ConcurrentUse() const { return true; }

  // Creates a new file (O_EXCL); fails when the name exists.
  virtual int CreateExclusive(const QByteArray& path, mode_t mode);
  // Creates a file without a name in the folder `dir` (O_TMPFILE): nothing
  // of it shows, and it goes by itself when its descriptor closes unnamed
  // (also when the process is killed). -EOPNOTSUPP (or -EISDIR, -EINVAL on
  // older kernels) where the file system makes none.
  virtual int CreateAnonymous(const QByteArray& dir, mode_t mode);
  // Gives the unnamed file `fd` the name `path`; never replaces (-EEXIST).
  virtual int LinkAnonymous(int fd, const QByteArray& path);
  virtual int Close(int fd);
  // Lets the file system share the blocks (reflink); -EOPNOTSUPP and kin
  // when it cannot.
  virtual int CloneFile(int in, int out);
  // Copies up to `len` bytes from the current offsets; the count copied.
  virtual qint64 CopyRange(int in, int out, qint64 len);
  virtual qint64 Read(int fd, char* buf, qint64 len);
  // lseek(2), also SEEK_DATA and SEEK_HOLE: the new offset.
  virtual qint64 Seek(int fd, qint64 offset, int whence);
  virtual int Ftruncate(int fd, qint64 length);
  virtual qint64 Write(int fd, const char* buf, qint64 len);
  virtual int Fsync(int fd);
  virtual int FsyncPath(const QByteArray& path);
  // Writes out everything the file system holding `path` has in memory.
  virtual int SyncFs(const QByteArray& path);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Futimens(int fd, const struct timespec times[2]);
  virtual int Fchown(int fd, uid_t uid, gid_t gid);
  // Changes the owner of a path without following a final link.
  virtual int Lchown(const QByteArray& path, uid_t uid, gid_t gid);
  // Extended attributes of a path, never following a final link: the
  // names (user.*, security.*, system.posix_acl_* ...), a value, and a new
  // value. -ENOTSUP where the file system keeps none.
  virtual int ListXattrs(const QByteArray& path, QList<QByteArray>* names);
  virtual int GetXattr(const QByteArray& path, const QByteArray& name, QByteArray* value);
  virtual int SetXattr(const QByteArray& path, const QByteArray& name, const QByteArray& value);
  virtual int SetXattrFd(int fd, const QByteArray& name, const QByteArray& value);
  // Sets the times of a path without following a final link.
  virtual int SetTimes(const QByteArray& path, const struct timespec times[2]);
  virtual int Chmod(const QByteArray& path, mode_t mode);
  virtual int Mkdir(const QByteArray& path, mode_t mode);
  virtual int Rmdir(const QByteArray& path);
  virtual int Unlink(const QByteArray& path);
  virtual int Symlink(const QByteArray& target, const QByteArray& path);
  virtual int Readlink(const QByteArray& path, QByteArray* target);
  // Renames; with `noReplace` it fails with -EEXIST instead of replacing,
  // also on file systems that cannot rename exclusively (through a hard
  // link, or a look first where there are none). The one place that
  // renames without replacing.
  virtual int Rename(const QByteArray& from, const QByteArray& to, bool noReplace);
  // The steps Rename takes without replacing: an exclusive rename (renameat2
  // with RENAME_NOREPLACE), then a hard link.
  virtual int RenameExclusive(const QByteArray& from, const QByteArray& to);
  virtual int HardLink(const QByteArray& from, const QByteArray& to);
  // The resolved absolute path (realpath).
  virtual int RealPath(const QByteArray& path, QByteArray* resolved);
  // access(2): 0 when the caller may, e.g. W_OK | X_OK to add to a folder.
  virtual int Access(const QByteArray& path, int mode);
};

// The real file system, shared.
std::shared_ptr<FileSystem> RealFileSystem();

// A short, plain sentence for an errno ("There is no space left on the
// disk."), for the error question and the report.
QString ErrorText(int err);
