#pragma once
// The free space of the volumes the panes show: one reading per volume,
// shared by every pane on it, so that two panes on one disk never say two
// things. A reading is made on a worker (statvfs may hang on a dead mount),
// at most once an interval per volume: a pane asking within the interval of
// the last reading gets that reading. GUI thread only.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>

class JobChannel;

class VolumeSpace : public QObject {
  Q_OBJECT
 public:
  static VolumeSpace& Instance();
  ~VolumeSpace() override;

  // Asks for the free space of the volume holding `dir`: `changed` follows
  // for that volume, at once (queued) when a reading is fresh enough; for
  // volume 0 when the folder could not be read.
  void Ask(const QByteArray& dir);
  // The volume `dir` was last found on (its device number + 1); 0 while
  // not yet known.
  quint64 VolumeOf(const QByteArray& dir) const { return volumeOf_.value(dir, 0); }
  // The volume's free bytes as last read; -1 when unknown or unreadable.
  qint64 BytesFree(quint64 volume) const;
  // Readings younger than this are handed out again (1 s).
  void SetInterval(int ms) { intervalMs_ = ms; }
  int Readings() const { return readings_; }

 signals:
  void changed(quint64 volume);

 private:
  VolumeSpace();
  void Read(const QByteArray& dir);
  void OnRead(QByteArray dir, quint64 volume, qint64 bytesFree);

  struct Volume {
    qint64 bytesFree = -1;
    QElapsedTimer readAt;
    bool reading = false;
  };
  QHash<QByteArray, quint64> volumeOf_;
  QHash<quint64, Volume> volumes_;
  QSet<QByteArray> readingDirs_;  // read now, their volume not known before
  std::shared_ptr<JobChannel> channel_;
  int intervalMs_ = 1000;
  int readings_ = 0;
};
