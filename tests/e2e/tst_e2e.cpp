// Starts the real program on the X server in DISPLAY, finds its window,
// checks where it is, waits until its panes are active, closes it as a
// window manager would and expects exit code 0.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QtTest>

#include "ProcessWatches.h"
#include "XWindows.h"

class TestEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  void startShowCloseExit();
};

void TestEndToEnd::startShowCloseExit() {
  const QString built = qEnvironmentVariable("HEXAPANE_BIN");
  QVERIFY2(!built.isEmpty(), "HEXAPANE_BIN is not set");
  XDisplay x;
  QVERIFY2(x.IsOpen(), "no X display");
  // A copy of the program in a folder of its own: a first start, whatever
  // settings file a run by hand left beside the built one.
  QTemporaryDir programDir;
  const QString bin = programDir.filePath("hexapane");
  QVERIFY(QFile::copy(built, bin));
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

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
