#pragma once
// Drives and removable media as GIO's volume monitor sees them (with
// udisks2 where the system runs it, else the mount table and fstab): what
// is mounted where, and what could be. Read on the GIO thread.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class QObject;

struct DriveEntry {
  QString name;
  QString iconName;
  QByteArray root;      // the mount's root (path or URI); empty: not mounted
  QByteArray volumeId;  // a volume that can be mounted: its identifier
  bool canUnmount = false;
  bool canEject = false;
  bool network = false;  // a remote mount (GVfs's sftp, smb ...)
};

// Calls `changed` on `receiver`'s thread with the drives now, at once and
// whenever they change, for as long as `receiver` lives.
void WatchDrives(QObject* receiver, std::function<void(std::vector<DriveEntry>)> changed);
// Mounts the volume `volumeId`; `done` gets its root, or GIO's words.
void MountVolume(const QByteArray& volumeId, QObject* receiver,
                 std::function<void(bool ok, const QByteArray& root, const QString& error)> done);
