#include "platform/shell/core/VolumeList.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/shell/jobs/Jobs.h"

TVolumeList& TVolumeList::Instance() {
  // Owned by the application object, so that it goes before Qt does.
  static TVolumeList* instance = nullptr;
  if (!instance) {
    instance = new TVolumeList();
    if (QCoreApplication* app = QCoreApplication::instance()) {
      instance->setParent(app);
      QObject::connect(instance, &QObject::destroyed, [] { instance = nullptr; });
    }
  }
  return *instance;
}

TVolumeList::TVolumeList() : channel_(MakeChannel(this)) {
  // The kernel marks /proc/self/mounts with POLLPRI when the mount table
  // changes; reading it is no look at any mount point.
  mountsFd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  if (mountsFd_ >= 0) {
    mountsNotifier_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
    connect(mountsNotifier_, &QSocketNotifier::activated, this, [this] {
      // Re-arms the notification: it stays raised until the file is read.
      char buf[4096];
      ::lseek(mountsFd_, 0, SEEK_SET);
      while (::read(mountsFd_, buf, sizeof buf) > 0) {
      }
      Refresh();
    });
  }
  Refresh();
}

TVolumeList::~TVolumeList() {
  channel_->Close();
  delete mountsNotifier_;
  if (mountsFd_ >= 0) ::close(mountsFd_);
}

void TVolumeList::Refresh() {
  if (reading_) {
    again_ = true;
    return;
  }
  reading_ = true;
  StartWorker([channel = channel_] {
    auto volumes = std::make_shared<const std::vector<VolumeInfo>>(MountedVolumes());
    channel->PostTo(&TVolumeList::OnRead, volumes);
  });
}

void TVolumeList::SetVolumesForTesting(const std::vector<VolumeInfo>& volumes) {
  volumes_ = volumes;
  known_ = true;
  emit changed();
}

void TVolumeList::OnRead(const std::shared_ptr<const std::vector<VolumeInfo>>& volumes) {
  reading_ = false;
  volumes_ = *volumes;
  known_ = true;
  emit changed();
  if (std::exchange(again_, false)) Refresh();
}
