/*
 * Runs openbox as a child process for the tests and sends input through xdotool. Starting and
 * stopping both wait on what the X server reports, not just on the child's state. A caller reads
 * the error text after a failed start.
 */
#include "WindowManager.h"

#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include "XWindows.h"

bool WindowManager::Start() {
  // A manager found here is not a child of this object: process_ stays NotRunning, and Stop then
  // returns at once and leaves it running.
  if (x_.ManagerRunning()) return true;
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (openbox.isEmpty()) {
    error_ = QStringLiteral("openbox is not installed (tools/debian-packages.txt)");
    return false;
  }
  // Settings of its own, not the user's: no animation of minimising and
  // restoring (the window is back when the manager says so), windows
  // focused when they open and when clicked.
  QFile rc(config_.filePath(QStringLiteral("rc.xml")));
  if (!rc.open(QIODevice::WriteOnly)) {
    error_ = rc.errorString();
    return false;
  }
  rc.write(R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><animateIconify>no</animateIconify></theme>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <mouse><context name="Client">
    <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
  </context></mouse>
</openbox_config>
)");
  // Closing flushes the buffered text, so openbox finds the whole file when it opens it by name.
  rc.close();
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(openbox,
                 {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), rc.fileName()});
  if (!process_.waitForStarted()) {
    error_ = process_.errorString();
    return false;
  }
  // A started process has not yet taken over the screen, so this polls for up to 10 s.
  if (!QTest::qWaitFor([this] { return x_.ManagerRunning(); }, 10000)) {
    error_ = QStringLiteral("openbox did not take the screen");
    Stop();
    return false;
  }
  return true;
}

void WindowManager::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
  if (!QTest::qWaitFor([this] { return !x_.ManagerRunning(); }, 5000))
    qWarning("the window manager still holds the screen");
}

bool Xdo(const QStringList& arguments) {
  QProcess xdo;
  xdo.setProcessChannelMode(QProcess::ForwardedChannels);
  xdo.start(QStringLiteral("xdotool"), arguments);
  // waitForFinished is also false when xdotool could not be started, so a missing program reads as
  // a failure.
  return xdo.waitForFinished(10000) && xdo.exitStatus() == QProcess::NormalExit &&
         xdo.exitCode() == 0;
}
