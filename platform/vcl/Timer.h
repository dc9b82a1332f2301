#pragma once
// TTimer: a QTimer with Enabled, Interval, Tag and OnTimer; an exception from
// OnTimer goes to the application's error box.
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "platform/vcl/Control.h"

class TTimer : public QObject {
  Q_OBJECT
 public:
  explicit TTimer(QObject* owner, const QString& name = {});
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t t) { tag_ = t; }
  // Runs one tick now, as the timer would (tests and start-up checks).
  void Tick();

  TNotifyEvent OnTimer;

 private:
  void Update();
  QTimer timer_;
  bool enabled_ = true;
  int interval_ = 1000;
  intptr_t tag_ = 0;
};
