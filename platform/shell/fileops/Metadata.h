#pragma once
// What a copy carries over from its source besides the data. A move keeps
// all the system lets it keep: owner and group, the setuid and setgid bits
// only with them, extended attributes (ACLs among them) and times to the
// nanosecond. A copy is a new file, as `cp` makes one: the user's, its
// permission bits masked by the umask, without setuid, setgid and sticky
// bits; its times are kept. Asked to keep everything, a copy keeps what a
// move keeps.
#include <sys/stat.h>
#include <sys/types.h>
#include <QByteArray>

class FileSystem;

namespace metadata {

// The process's umask, read without changing it (umask(2) would, for every
// thread at once).
mode_t ProcessUmask();

// The mode a new copy is created with when nothing is kept; the kernel
// masks it by the umask (or the folder's default ACL).
inline mode_t NewCopyMode(const struct stat& st) {
  return st.st_mode & 0777;
}

// Gives `fd` (or, when fd < 0, `path` itself, never a link's target) the
// owner and group of `st` as far as the system lets; false when either
// could not be kept, so that setuid and setgid must go.
bool KeepOwner(FileSystem& fs, int fd, const QByteArray& path, const struct stat& st);
// The mode to give once the owner is settled.
inline mode_t KeptMode(const struct stat& st, bool ownerKept) {
  const mode_t mode = st.st_mode & 07777;
  return ownerKept ? mode : mode & ~mode_t(S_ISUID | S_ISGID);
}

// Copies the extended attributes of `from` to `to` (paths, links not
// followed), or to the file open as `toFd` when it is one. Those the
// destination cannot hold (no support, or no right: trusted.* and some
// security.* need privileges) are left out; the copy goes on without
// them, as mv's does.
void CopyXattrs(FileSystem& fs, const QByteArray& from, const QByteArray& to, int toFd = -1);

}  // namespace metadata
