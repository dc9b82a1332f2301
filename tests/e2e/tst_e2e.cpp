// Starts the real program on the X server in DISPLAY, finds its window,
// checks where it is, waits until its panes are active, closes it as a
// window manager would and expects exit code 0.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QtTest>

#include "XWindows.h"

namespace {

// The inodes a process watches through inotify, read from /proc: a pane that
// shows a folder watches it, so this tells from outside that panes are active.
QSet<quint64> WatchedInodes(qint64 pid) {
  QSet<quint64> inodes;
  const QString proc = QStringLiteral("/proc/%1/").arg(pid);
  for (const QString& fd : QDir(proc + "fd").entryList(QDir::Files | QDir::System)) {
    char target[64] = {};
    const QByteArray link = QFile::encodeName(proc + "fd/" + fd);
    if (readlink(link.constData(), target, sizeof target - 1) < 0 ||
        qstrcmp(target, "anon_inode:inotify") != 0)
      continue;
    QFile info(proc + "fdinfo/" + fd);
    if (!info.open(QIODevice::ReadOnly)) continue;
    // "inotify wd:1 ino:2a0c31 sdev:... mask:..."
    for (const QByteArray& line : info.readAll().split('\n')) {
      const int at = int(line.indexOf(" ino:"));
      if (!line.startsWith("inotify ") || at < 0) continue;
      const QByteArray hex = line.mid(at + 5, line.indexOf(' ', at + 5) - at - 5);
      inodes.insert(hex.toULongLong(nullptr, 16));
    }
  }
  return inodes;
}

}  // namespace

class TestEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  void startShowCloseExit();
};

void TestEndToEnd::startShowCloseExit() {
  const QString bin = qEnvironmentVariable("HEXAPANE_BIN");
  QVERIFY2(!bin.isEmpty(), "HEXAPANE_BIN is not set");
  XDisplay x;
  QVERIFY2(x.IsOpen(), "no X display");
  QTemporaryDir home;  // a fresh user: a home with an empty desktop folder
  QVERIFY(QDir(home.path()).mkdir("Desktop"));
  struct stat desktop {};
  QVERIFY(stat(QFile::encodeName(home.path() + "/Desktop").constData(), &desktop) == 0);
  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.remove("QT_QPA_PLATFORM");
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(bin, {});
  QVERIFY(app.waitForStarted());

  unsigned long w = 0;
  QTRY_VERIFY_WITH_TIMEOUT((w = x.FindWindow("Hexapane")) != 0, 15000);
  // 90% of the work area, centred (this server has no panels).
  const QSize s = x.ScreenSize();
  const QRect expected((s.width() - int(s.width() * 0.9)) / 2,
                       (s.height() - int(s.height() * 0.9)) / 2, int(s.width() * 0.9),
                       int(s.height() * 0.9));
  QTRY_COMPARE_WITH_TIMEOUT(x.Geometry(w), expected, 5000);
  // The panes activate from the running loop and show the Desktop, which
  // they then watch.
  QTRY_VERIFY_WITH_TIMEOUT(WatchedInodes(app.processId()).contains(quint64(desktop.st_ino)), 15000);
  QCOMPARE(app.state(), QProcess::Running);

  x.RequestClose(w);
  QVERIFY(app.waitForFinished(15000));
  QCOMPARE(app.exitStatus(), QProcess::NormalExit);
  QCOMPARE(app.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
