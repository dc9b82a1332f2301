#pragma once
// The mounted volumes as last read, for the GUI thread: reading them looks
// at every local mount point (a stale mount may not answer), so they are
// read on a worker when the program starts and again whenever the kernel
// says the mount table changed; the GUI thread only ever copies the list.
#include <QObject>
#include <memory>
#include <vector>

#include "platform/shell/core/Volumes.h"

class JobChannel;
class QSocketNotifier;

class TVolumeList : public QObject {
  Q_OBJECT
 public:
  // The process-wide list (GUI thread), made on first use; the first read
  // starts then.
  static TVolumeList& Instance();
  ~TVolumeList() override;

  // The volumes as last read; empty until the first read is done.
  const std::vector<VolumeInfo>& Volumes() const { return volumes_; }
  // True once a read has come in.
  bool IsKnown() const { return known_; }
  // Reads the mount table again on a worker.
  void Refresh();
  // Tests only: as if a read had come in with these volumes.
  void SetVolumesForTesting(const std::vector<VolumeInfo>& volumes);

 signals:
  // A read came in (the first, or after a change of the mount table).
  void changed();

 private:
  TVolumeList();
  void OnRead(const std::shared_ptr<const std::vector<VolumeInfo>>& volumes);

  std::shared_ptr<JobChannel> channel_;
  QSocketNotifier* mountsNotifier_ = nullptr;
  int mountsFd_ = -1;
  std::vector<VolumeInfo> volumes_;
  bool known_ = false;
  bool reading_ = false;
  bool again_ = false;  // the table changed while it was read
};
