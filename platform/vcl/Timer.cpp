/*
 * Runs OnTimer through RunHandler on each QTimer timeout; a changed Enabled or Interval restarts
 * the wait from zero.
 */
#include "platform/vcl/Timer.h"

#include "platform/vcl/Application.h"

TTimer::TTimer(QObject* owner, const QString& name) : QObject(owner) {
  if (!name.isEmpty()) setObjectName(name);
  connect(&timer_, &QTimer::timeout, this, &TTimer::Tick);
  Update();
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Update();
}

void TTimer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void TTimer::Update() {
  timer_.stop();
  // Zero means stopped here, whereas a QTimer given zero would fire continuously.
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

void TTimer::Tick() {
  if (OnTimer) RunHandler([this] { OnTimer(this); });
}
