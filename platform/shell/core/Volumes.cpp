/*
 * Turns the system's mount entries into the list of volumes a user can browse. VolumesOfMounts
 * filters the entries and classifies the rest without reading the disk; MountedVolumes feeds it
 * the live table, then drops local mounts that are not reachable folders and adds labels. Sizes
 * stay unset until a caller hands the list to ReadVolumeSizes, a separate step because it queries
 * each file system. The functions share no changing state, but the last two can block on a mount
 * that does not answer, so they belong on a worker.
 */
#include "platform/shell/core/Volumes.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QHash>
#include <QSet>
#include <cstdlib>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/MountTable.h"

namespace {

// Matches the whole type name, case included: a FUSE type is caught only if listed with its
// "fuse." prefix.
bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kPseudo = {"proc",
                                           "sysfs",
                                           "devtmpfs",
                                           "devpts",
                                           "cgroup",
                                           "cgroup2",
                                           "debugfs",
                                           "tracefs",
                                           "securityfs",
                                           "pstore",
                                           "bpf",
                                           "mqueue",
                                           "hugetlbfs",
                                           "configfs",
                                           "fusectl",
                                           "autofs",
                                           "binfmt_misc",
                                           "rpc_pipefs",
                                           "nsfs",
                                           "efivarfs",
                                           "selinuxfs",
                                           "ramfs",
                                           "squashfs",
                                           "devfs",
                                           "usbfs",
                                           "fuse.gvfsd-fuse",
                                           "fuse.portal",
                                           "fuse.lxcfs",
                                           "overlayfs-internal"};
  return kPseudo.contains(type);
}

bool IsNetworkFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kNetwork = {"nfs",       "nfs4",        "cifs", "smb3", "smbfs",
                                            "sshfs",     "fuse.sshfs",  "9p",   "afs",  "ceph",
                                            "glusterfs", "fuse.rclone", "davfs"};
  return kNetwork.contains(type);
}

// The first matching prefix decides. "/run/media/u/stick" matches "/run" and is let through by the
// exception, while "/run/user/1000" is held back.
bool UnderRuntimeTree(const QByteArray& mp) {
  for (const char* prefix :
       {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker", "/var/snap"}) {
    const QByteArrayView p(prefix);
    // The slash test keeps "/development" from counting as part of "/dev". Testing equality first
    // guarantees that a character exists at p.size() when at() reads it.
    if (mp == p || (mp.startsWith(p) && mp.at(p.size()) == '/')) {
      // Removable media mount under /run/media.
      return !mp.startsWith("/run/media/");
    }
  }
  return false;
}

// Device node -> label, from the udev links in /dev/disk/by-label.
QHash<QByteArray, QString> LabelsByDevice() {
  QHash<QByteArray, QString> labels;
  DIR* dir = ::opendir("/dev/disk/by-label");
  if (!dir) return labels;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const QByteArray link = JoinPath("/dev/disk/by-label", e->d_name);
    char resolved[PATH_MAX];
    // The resolved path is the key, so a link with a relative target such as "../../sdb1" is
    // stored as "/dev/sdb1". A link that does not resolve is left out.
    if (!::realpath(link.constData(), resolved)) continue;
    // udev escapes blanks and slashes in labels as \x20, \x2f.
    QByteArray label = e->d_name;
    label.replace("\\x20", " ").replace("\\x2f", "/");
    labels.insert(QByteArray(resolved), DecodeFileName(label));
  }
  ::closedir(dir);
  return labels;
}

}  // namespace

// Without a label the mount point stands in, so a volume not labelled by MountedVolumes still has
// a name.
QString VolumeInfo::DisplayName() const {
  return label.isEmpty() ? DecodeFileName(mountPoint) : label;
}

QString VolumeInfo::TypeName() const {
  // The order matters: a network share mounted under /media is both network and removable, and
  // shows as a network drive. IconName tests in the same order, so icon and text agree.
  const QString kind = network                                    ? QStringLiteral("Network Drive")
                       : removable                                ? QStringLiteral("Removable Disk")
                       : fileSystemType == QLatin1String("tmpfs") ? QStringLiteral("RAM Disk")
                                                                  : QStringLiteral("Local Disk");
  return QStringLiteral("%1 (%2)").arg(kind, fileSystemType);
}

QString VolumeInfo::IconName() const {
  if (network) return QStringLiteral("folder-remote");
  if (removable) return QStringLiteral("drive-removable-media");
  return QStringLiteral("drive-harddisk");
}

std::vector<VolumeInfo> ParseMountTable(const QByteArray& table) {
  return VolumesOfMounts(ParseMounts(table));
}

std::vector<VolumeInfo> VolumesOfMounts(const std::vector<MountEntry>& mounts) {
  std::vector<VolumeInfo> volumes;
  for (const MountEntry& m : mounts) {
    const QByteArray& type = m.type;
    const QByteArray mountPoint = CleanPath(m.mountPoint);
    if (mountPoint.isEmpty() || IsPseudoFileSystem(type) || UnderRuntimeTree(mountPoint)) continue;
    // tmpfs is mostly run-time state; /tmp is the one users browse.
    if (type == "tmpfs" && mountPoint != "/tmp") continue;
    VolumeInfo v;
    v.mountPoint = mountPoint;
    v.device = m.device;
    v.fileSystemType = QString::fromLatin1(type);
    // The "//" test catches shares written as "//server/share" whose type is not in the list.
    v.network = IsNetworkFileSystem(type) || v.device.startsWith("//");
    // Judged by the mount point alone: a stick mounted at /mnt counts as a local disk.
    v.removable = mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/");
    // A later mount on the same point hides the earlier one.
    std::erase_if(volumes, [&](const VolumeInfo& o) { return o.mountPoint == mountPoint; });
    volumes.push_back(std::move(v));
  }
  return volumes;
}

std::vector<VolumeInfo> MountedVolumes() {
  std::vector<VolumeInfo> volumes = VolumesOfMounts(ReadMounts());
  const QHash<QByteArray, QString> labels = LabelsByDevice();
  std::vector<VolumeInfo> out;
  for (VolumeInfo& v : volumes) {
    // Bind mounts of single files (containers) are no volumes to browse. A
    // network mount is not looked at: it may not answer.
    struct stat st {};
    // The network test must come first, since it short-circuits the stat that could hang.
    if (!v.network && (::stat(v.mountPoint.constData(), &st) != 0 || !S_ISDIR(st.st_mode)))
      continue;
    if (v.device.startsWith('/')) {
      char resolved[PATH_MAX];
      // Resolved the same way as the keys in LabelsByDevice, so an alias such as a /dev/mapper
      // link still finds its label. If resolving fails, the name from the table is tried as it is.
      const QByteArray dev =
          ::realpath(v.device.constData(), resolved) ? QByteArray(resolved) : v.device;
      v.label = labels.value(dev);
    }
    out.push_back(std::move(v));
  }
  return out;
}

// Network volumes are queried too, unlike in MountedVolumes. When a query fails, the volume keeps
// the sizes it had.
void ReadVolumeSizes(std::vector<VolumeInfo>& volumes) {
  for (VolumeInfo& v : volumes) {
    struct statvfs vfs {};
    if (::statvfs(v.mountPoint.constData(), &vfs) == 0) {
      v.bytesTotal = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
      // f_bavail leaves out blocks reserved for root, so total minus free can exceed what files
      // occupy.
      v.bytesFree = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    }
  }
}
