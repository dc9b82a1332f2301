#pragma once
// A window manager (openbox) on the display in DISPLAY for the tests that
// need one: frames, title bars and maximising happen only under one. The
// other end-to-end tests run on the bare server.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class XDisplay;

class WindowManager {
 public:
  explicit WindowManager(const XDisplay& x) : x_(x) {}
  ~WindowManager() { Stop(); }
  // Starts openbox unless a manager runs already, and waits until it
  // manages the screen; false when none could be had.
  bool Start();
  // Stops the one started here and waits until it has let the screen go.
  void Stop();
  QString Error() const { return error_; }

 private:
  const XDisplay& x_;
  QTemporaryDir config_;
  QProcess process_;
  QString error_;
};

// Input as a user gives it, through the X server's test extension
// (xdotool); true when xdotool ran and succeeded.
bool Xdo(const QStringList& arguments);
