#pragma once
// The mounted volumes a user browses to: real file systems from the mount
// table, without the kernel's pseudo file systems, run-time mounts under
// /proc, /sys, /dev and /run, and bind mounts of single files.
#include <QByteArray>
#include <QString>
#include <vector>

struct VolumeInfo {
  QByteArray mountPoint;  // raw path
  QByteArray device;
  QString fileSystemType;  // "ext4", "nfs4" ...
  QString label;           // the file system's label, "" when it has none
  qint64 bytesTotal = -1;  // -1 when unknown
  qint64 bytesFree = -1;
  bool network = false;
  bool removable = false;

  // The name shown for the volume: its label, else its mount point.
  QString DisplayName() const;
  // "Local Disk (ext4)", "Network Drive (nfs4)", "Removable Disk (vfat)".
  QString TypeName() const;
  // A themed icon name for the kind of volume.
  QString IconName() const;
};

struct MountEntry;

// The volumes of a mount table in the /proc/self/mounts format
// (core/MountTable.h); does not touch them.
std::vector<VolumeInfo> ParseMountTable(const QByteArray& table);
std::vector<VolumeInfo> VolumesOfMounts(const std::vector<MountEntry>& mounts);
// The volumes of this process's mount table, with labels, without sizes.
// It touches no network volume, so the GUI thread may call it.
std::vector<VolumeInfo> MountedVolumes();
// Fills in the total and free space. This may block on a network file
// system: call it from a worker thread.
void ReadVolumeSizes(std::vector<VolumeInfo>& volumes);
