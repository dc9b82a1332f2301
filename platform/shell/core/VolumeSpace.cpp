#include "platform/shell/core/VolumeSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QPointer>

#include "platform/shell/jobs/Jobs.h"

VolumeSpace& VolumeSpace::Instance() {
  // Lives with the application object: no reading reaches it after.
  static QPointer<VolumeSpace> instance;
  if (!instance) {
    instance = new VolumeSpace;
    instance->setParent(QCoreApplication::instance());
  }
  return *instance;
}

VolumeSpace::VolumeSpace() : channel_(MakeChannel(this)) {}

VolumeSpace::~VolumeSpace() {
  channel_->Close();
}

qint64 VolumeSpace::BytesFree(quint64 volume) const {
  const auto it = volumes_.constFind(volume);
  return it == volumes_.constEnd() ? -1 : it->bytesFree;
}

void VolumeSpace::Ask(const QByteArray& dir) {
  if (dir.isEmpty()) return;
  const quint64 volume = VolumeOf(dir);
  if (volume == 0) {
    Read(dir);
    return;
  }
  Volume& v = volumes_[volume];
  if (v.reading) return;  // its `changed` is on the way
  if (v.readAt.isValid() && v.readAt.elapsed() < intervalMs_) {
    QMetaObject::invokeMethod(
        this, [this, volume] { emit changed(volume); }, Qt::QueuedConnection);
    return;
  }
  v.reading = true;
  Read(dir);
}

void VolumeSpace::Read(const QByteArray& dir) {
  if (VolumeOf(dir) == 0) {
    if (readingDirs_.contains(dir)) return;
    readingDirs_.insert(dir);
  }
  ++readings_;
  // One step, its result matched to the folder it was for: no cancel flag.
  StartWorker([dir, channel = channel_] {
    struct stat st {};
    struct statvfs vfs {};
    quint64 volume = 0;
    qint64 bytes = -1;
    if (::stat(dir.constData(), &st) == 0) {
      volume = quint64(st.st_dev) + 1;
      if (::statvfs(dir.constData(), &vfs) == 0)
        bytes = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    }
    channel->PostTo(&VolumeSpace::OnRead, dir, volume, bytes);
  });
}

void VolumeSpace::OnRead(QByteArray dir, quint64 volume, qint64 bytesFree) {
  readingDirs_.remove(dir);
  const quint64 before = VolumeOf(dir);
  if (volume == 0) {
    // Gone, or unreadable: nothing to share. Volume 0 tells the askers of
    // folders on no known volume.
    volumeOf_.remove(dir);
    if (before != 0) volumes_[before].reading = false;
    emit changed(0);
    return;
  }
  volumeOf_.insert(dir, volume);
  if (before != 0 && before != volume) volumes_[before].reading = false;
  Volume& v = volumes_[volume];
  v.bytesFree = bytesFree;
  v.readAt.start();
  v.reading = false;
  emit changed(volume);
}
