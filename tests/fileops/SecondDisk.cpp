/*
 * Gives the process a mount namespace of its own, then mounts a tmpfs of a set size on a temporary
 * folder for each disk object. The outcome of the first step stays in two file-level variables
 * that the constructor reads, so a disk built before EnterPrivateMounts has run is not mounted.
 */
#include "SecondDisk.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

bool privateMounts = false;
int privateMountsError = 0;

}  // namespace

void EnterPrivateMounts() {
  // Mounts made from here on are the process's own, and none of them
  // reaches the mounts of the system.
  if (::unshare(CLONE_NEWNS) == 0 &&
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
    privateMounts = true;
  else
    privateMountsError = errno;
}

TSecondDisk::TSecondDisk(qint64 bytes) {
  if (!privateMounts) {
    why_ = QStringLiteral("no mount namespace of the test's own: %1")
               .arg(QString::fromLocal8Bit(std::strerror(privateMountsError)));
    return;
  }
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  if (::mount("tmpfs", Path().constData(), "tmpfs", 0, options.constData()) != 0) {
    why_ = QStringLiteral("tmpfs cannot be mounted: %1")
               .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  mounted_ = true;
}

TSecondDisk::~TSecondDisk() {
  // A lazy unmount works even while a file on the disk is still open. It runs before the member
  // dir_ is destroyed, so the folder is no longer a mount point when it is removed.
  if (mounted_) ::umount2(Path().constData(), MNT_DETACH);
}
