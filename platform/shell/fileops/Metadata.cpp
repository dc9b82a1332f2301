#include "platform/shell/fileops/Metadata.h"

#include <fcntl.h>
#include <unistd.h>

#include <QList>

#include "platform/shell/fileops/FileSystem.h"

namespace metadata {

mode_t ProcessUmask() {
  // Linux names it in the process's status since 4.7. Read each time: it is
  // needed only for folders whose own mode keeps their owner out.
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 022;
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return 022;
  const QByteArray status(buf, int(n));
  const qsizetype at = status.indexOf("\nUmask:");
  if (at < 0) return 022;
  const qsizetype end = status.indexOf('\n', at + 1);
  bool ok = false;
  const uint mask = status.mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toUInt(&ok, 8);
  return ok ? mode_t(mask & 0777) : mode_t(022);
}

bool KeepOwner(FileSystem& fs, int fd, const QByteArray& path, const struct stat& st) {
  const auto chown = [&](uid_t uid, gid_t gid) {
    return fd >= 0 ? fs.Fchown(fd, uid, gid) : fs.Lchown(path, uid, gid);
  };
  if (chown(st.st_uid, st.st_gid) == 0) return true;
  // Not the owner's to give away (no privilege): the group at least, when
  // the user is in it. The copy may have them already (the user's own file).
  chown(uid_t(-1), st.st_gid);
  struct stat now {};
  const int r = fd >= 0 ? fs.Fstat(fd, &now) : fs.Lstat(path, &now);
  return r == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid;
}

void CopyXattrs(FileSystem& fs, const QByteArray& from, const QByteArray& to, int toFd) {
  QList<QByteArray> names;
  if (fs.ListXattrs(from, &names) != 0) return;
  for (const QByteArray& name : names) {
    QByteArray value;
    if (fs.GetXattr(from, name, &value) != 0) continue;
    if (toFd >= 0)
      fs.SetXattrFd(toFd, name, value);
    else
      fs.SetXattr(to, name, value);
  }
}

}  // namespace metadata
