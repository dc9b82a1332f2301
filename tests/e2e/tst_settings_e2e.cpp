// The settings file with the real program: a close from the window manager
// writes it beside the executable, and the next start applies it.
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include "ProcessWatches.h"
#include "XWindows.h"

class TestSettingsEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  void closeSavesAndTheNextStartRestores();

 private:
  bool Start(QProcess& app, const QString& bin, const QString& home);
};

bool TestSettingsEndToEnd::Start(QProcess& app, const QString& bin, const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.remove("QT_QPA_PLATFORM");
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(bin, {});
  return app.waitForStarted();
}

void TestSettingsEndToEnd::closeSavesAndTheNextStartRestores() {
  const QString built = qEnvironmentVariable("HEXAPANE_BIN");
  QVERIFY2(!built.isEmpty(), "HEXAPANE_BIN is not set");
  XDisplay x;
  QVERIFY2(x.IsOpen(), "no X display");
  // A copy of the program in a folder of its own: its settings file is there.
  QTemporaryDir dir, home;
  QVERIFY(QDir(home.path()).mkdir("Desktop"));
  struct stat desktop {};
  QVERIFY(stat(QFile::encodeName(home.path() + "/Desktop").constData(), &desktop) == 0);
  const QString bin = dir.filePath("hexapane");
  QVERIFY(QFile::copy(built, bin));
  const QString ini = dir.filePath("hexapane.ini");

  QProcess first;
  QVERIFY(Start(first, bin, home.path()));
  unsigned long w = 0;
  QTRY_VERIFY_WITH_TIMEOUT((w = x.FindWindow("Hexapane")) != 0, 15000);
  const QRect shown = x.Geometry(w);
  // The panes activate from the running loop and then watch the Desktop.
  QTRY_VERIFY_WITH_TIMEOUT(WatchedInodes(first.processId()).contains(quint64(desktop.st_ino)),
                           15000);
  x.RequestClose(w);
  QVERIFY(first.waitForFinished(15000));
  QCOMPARE(first.exitCode(), 0);
  QVERIFY(QFile::exists(ini));
  {
    QSettings s(ini, QSettings::IniFormat);
    QCOMPARE(s.value("Main/Layout").toString(), "4");
    QCOMPARE(s.value("Main/Left").toInt(), shown.left());
    QCOMPARE(s.value("LV11/ViewStyle").toString(), "2");
    QCOMPARE(s.value("LV11/SortColumn").toString(), "Name");
    QVERIFY(!s.value("LV11/ViewState").toString().isEmpty());
  }

  // Another place and size, and the 1x1 layout: the window shows one pane
  // with the width and height of the first pane and row.
  QFile f(ini);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QByteArray text = f.readAll();
  text.replace("Layout=4", "Layout=0");
  text.replace(QByteArray("Left=") + QByteArray::number(shown.left()), "Left=10");
  text.replace(QByteArray("Top=") + QByteArray::number(shown.top()), "Top=20");
  f.resize(0);
  f.write(text);
  f.close();
  const int paneWidth = QSettings(ini, QSettings::IniFormat).value("LV11/Width").toInt();
  const int rowHeight = QSettings(ini, QSettings::IniFormat).value("Main/R1Height").toInt();

  QProcess second;
  QVERIFY(Start(second, bin, home.path()));
  QTRY_VERIFY_WITH_TIMEOUT((w = x.FindWindow("Hexapane")) != 0, 15000);
  QTRY_COMPARE_WITH_TIMEOUT(x.Geometry(w), QRect(10, 20, paneWidth, rowHeight), 5000);
  x.RequestClose(w);
  QVERIFY(second.waitForFinished(15000));
  QCOMPARE(QSettings(ini, QSettings::IniFormat).value("Main/Layout").toString(), "0");
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestSettingsEndToEnd)
#include "tst_settings_e2e.moc"
