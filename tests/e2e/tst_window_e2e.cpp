// The window under a window manager (openbox), as a user meets it: where it
// comes back at each start, the layouts of a maximised window, a window
// size that outlives a restart, a title bar kept on the screen, and the
// address box's Esc typed on the real keyboard path. The manager is
// started here, on the test's display, and stopped at the end, so that the
// other end-to-end tests keep running without one.
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include "ProcessWatches.h"
#include "WindowManager.h"
#include "XWindows.h"

class TestWindowEndToEnd : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanupTestCase();
  void tenStartsKeepTheRectangle();
  void layoutsOfAMaximisedWindow();
  void oneByTwoSizeSurvivesARestart();
  void titleBarComesBackOnTheScreen_data();
  void titleBarComesBackOnTheScreen();
  void escapeInTheAddressBoxGoesBackToTheList();

 private:
  // Starts the copy of the program and waits until its window shows and
  // its panes are active; the window, or 0.
  unsigned long Start(QProcess& app, const QStringList& arguments = {});
  // Closes it as the manager's close button does; true when it exited.
  bool Close(QProcess& app, unsigned long window);
  QRect SavedRectangle() const;
  // The rectangle of the window with its frame, on the screen.
  QRect Outer(unsigned long window) const;
  // Chooses a layout from the context menu of the first pane, with the mouse
  // and the keyboard.
  bool ChooseLayout(unsigned long window, int layout);
  void WriteIni(const QByteArray& text) const;

  XDisplay x_;
  WindowManager wm_{x_};
  QTemporaryDir dir_, home_;
  QString bin_, ini_;
  quint64 desktop_ = 0;
};

void TestWindowEndToEnd::initTestCase() {
  const QString built = qEnvironmentVariable("HEXAPANE_BIN");
  QVERIFY2(!built.isEmpty(), "HEXAPANE_BIN is not set");
  QVERIFY2(x_.IsOpen(), "no X display");
  QVERIFY2(wm_.Start(), qPrintable(wm_.Error()));
  QVERIFY2(Xdo({"version"}), "xdotool is not installed (tools/debian-packages.txt)");
  // A copy of the program in a folder of its own: its settings file is there.
  bin_ = dir_.filePath("hexapane");
  ini_ = dir_.filePath("hexapane.ini");
  QVERIFY(QFile::copy(built, bin_));
  QVERIFY(QDir(home_.path()).mkdir("Desktop"));
  struct stat st {};
  QVERIFY(stat(QFile::encodeName(home_.path() + "/Desktop").constData(), &st) == 0);
  desktop_ = st.st_ino;
}

void TestWindowEndToEnd::init() {
  QFile::remove(ini_);
}

void TestWindowEndToEnd::cleanupTestCase() {
  wm_.Stop();
}

unsigned long TestWindowEndToEnd::Start(QProcess& app, const QStringList& arguments) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home_.path());
  env.remove("QT_QPA_PLATFORM");
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::ForwardedChannels);
  app.start(bin_, arguments);
  if (!app.waitForStarted()) return 0;
  unsigned long w = 0;
  if (!QTest::qWaitFor([&] { return (w = x_.FindWindow("Hexapane")) != 0; }, 15000)) return 0;
  // Framed, and the panes active (they then watch the Desktop).
  if (!QTest::qWaitFor(
          [&] {
            return !x_.FrameExtents(w).isNull() &&
                   WatchedInodes(app.processId()).contains(desktop_);
          },
          15000))
    return 0;
  return w;
}

bool TestWindowEndToEnd::Close(QProcess& app, unsigned long window) {
  x_.RequestClose(window);
  QElapsedTimer t;
  t.start();
  if (!QTest::qWaitFor([&] { return x_.FindWindow("Hexapane") == 0; }, 15000)) {
    qWarning("the window was still there 15 s after the close request");
    return false;
  }
  const qint64 gone = t.elapsed();
  // The window goes at once; the process may take a while longer on a busy
  // machine: a sanitizer build looks for leaks at its exit.
  if (!app.waitForFinished(60000)) {
    qWarning("the program did not end within 60 s of the close request");
    return false;
  }
  if (t.elapsed() > 3000)
    qWarning("window gone after %lld ms, ended after %lld ms", gone, t.elapsed());
  if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
    qWarning("the program ended with status %d, code %d", int(app.exitStatus()), app.exitCode());
    return false;
  }
  return true;
}

QRect TestWindowEndToEnd::SavedRectangle() const {
  QSettings s(ini_, QSettings::IniFormat);
  const int left = s.value("Main/Left").toInt(), top = s.value("Main/Top").toInt();
  return QRect(left, top, s.value("Main/Right").toInt() - left,
               s.value("Main/Bottom").toInt() - top);
}

QRect TestWindowEndToEnd::Outer(unsigned long window) const {
  return x_.Geometry(window).marginsAdded(x_.FrameExtents(window));
}

bool TestWindowEndToEnd::ChooseLayout(unsigned long window, int layout) {
  // Empty space low in the first pane: in every layout and size it is
  // part of the first pane, below its two items.
  const QRect client = x_.Geometry(window);
  const QPoint at(client.left() + client.width() / 6, client.top() + client.height() / 2 - 60);
  // The pointer comes in from outside, as a hand moves it: a window that
  // opened under a resting pointer has seen it enter nowhere.
  if (!Xdo({"mousemove", "--sync", "0", "0"}) ||
      !Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) ||
      !Xdo({"click", "3"}))
    return false;
  if (!QTest::qWaitFor([&] { return x_.MappedPopups() > 0; }, 10000)) return false;
  // Up from the top: "Search…", "Filter…", "Workspaces", "Panes",
  // "Refresh", "Configuration"; right twice: "Layout", "1x1".
  QStringList keys{"key", "Up", "Up", "Up", "Up", "Up", "Up", "Right", "Right"};
  for (int i = 0; i < layout; ++i) keys << "Down";
  keys << "Return";
  return Xdo(keys) && QTest::qWaitFor([&] { return x_.MappedPopups() == 0; }, 10000);
}

void TestWindowEndToEnd::WriteIni(const QByteArray& text) const {
  QFile f(ini_);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

void TestWindowEndToEnd::tenStartsKeepTheRectangle() {
  QRect first;
  for (int i = 0; i < 10; ++i) {
    QProcess app;
    const unsigned long w = Start(app);
    QVERIFY2(w, "the window did not come up");
    if (i > 0) {
      // Where the file says, frame and all.
      QTRY_COMPARE_WITH_TIMEOUT(Outer(w), first, 10000);
    }
    QVERIFY(Outer(w).top() >= 0);
    QVERIFY(Close(app, w));
    const QRect saved = SavedRectangle();
    if (i == 0) first = saved;
    QCOMPARE(saved, first);
  }
  QVERIFY(first.top() >= 0 && first.bottom() < x_.ScreenSize().height());
}

void TestWindowEndToEnd::layoutsOfAMaximisedWindow() {
  WriteIni("[Main]\nIsMax=Yes\n");
  constexpr int kColumns[5] = {1, 2, 3, 2, 3}, kRows[5] = {1, 1, 1, 2, 2};
  QRect normal;  // the rectangle it returns to, the same at every start
  // Each start comes back maximised from the file the one before wrote.
  for (const int layout : {1, 0, 2, 3, 4, 0, 4}) {
    QProcess app;
    const unsigned long w = Start(app);
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(x_.IsMaximized(w), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(x_.Geometry(w).width(), x_.ScreenSize().width(), 10000);
    const QRect screen = x_.Geometry(w);
    QVERIFY2(ChooseLayout(w, layout), "the layout menu did not work");
    QVERIFY(x_.IsMaximized(w));
    QCOMPARE(x_.Geometry(w), screen);
    QVERIFY(Close(app, w));
    // The file tells the panes' sizes.
    QSettings s(ini_, QSettings::IniFormat);
    QCOMPARE(s.value("Main/Layout").toInt(), layout);
    QCOMPARE(s.value("Main/IsMax").toString(), "Yes");
    const char* sections[3] = {"LV11/Width", "LV12/Width", "LV13/Width"};
    int total = 0;
    for (int c = 0; c < kColumns[layout]; ++c) {
      const int width = s.value(sections[c]).toInt();
      // Shared equally: the last column takes what the division leaves.
      QVERIFY2(
          qAbs(width - (screen.width() - 3 * (kColumns[layout] - 1)) / kColumns[layout]) <= 2,
          qPrintable(QStringLiteral("layout %1, column %2: %3").arg(layout).arg(c).arg(width)));
      total += width;
    }
    QCOMPARE(total + 3 * (kColumns[layout] - 1), screen.width());
    if (kRows[layout] == 2)
      QVERIFY(qAbs(s.value("Main/R1Height").toInt() - s.value("Main/R2Height").toInt()) <= 1);
    if (normal.isNull()) normal = SavedRectangle();
    QCOMPARE(SavedRectangle(), normal);
  }
  QVERIFY(normal.width() < x_.ScreenSize().width() && normal.top() >= 0);
}

void TestWindowEndToEnd::oneByTwoSizeSurvivesARestart() {
  QRect saved;
  {
    QProcess app;
    const unsigned long w = Start(app);
    QVERIFY(w);
    QVERIFY(ChooseLayout(w, 1));
    QVERIFY(Xdo({"windowsize", "--sync", QString::number(w), "1000", "600"}));
    QTRY_COMPARE_WITH_TIMEOUT(x_.Geometry(w).size(), QSize(1000, 600), 10000);
    QVERIFY(Close(app, w));
    saved = SavedRectangle();
    QCOMPARE(QSettings(ini_, QSettings::IniFormat).value("Main/Layout").toInt(), 1);
  }
  QProcess app;
  const unsigned long w = Start(app);
  QVERIFY(w);
  QTRY_COMPARE_WITH_TIMEOUT(x_.Geometry(w).size(), QSize(1000, 600), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(Outer(w), saved, 10000);
  QVERIFY(Close(app, w));
  QCOMPARE(SavedRectangle(), saved);
}

void TestWindowEndToEnd::titleBarComesBackOnTheScreen_data() {
  QTest::addColumn<QRect>("saved");
  QTest::newRow("above the screen") << QRect(100, -300, 800, 500);
  QTest::newRow("off to the right") << QRect(1300, 100, 800, 500);
  QTest::newRow("off to the left") << QRect(-700, 100, 800, 500);
  QTest::newRow("below the screen") << QRect(100, 740, 800, 500);
}

void TestWindowEndToEnd::titleBarComesBackOnTheScreen() {
  QFETCH(QRect, saved);
  WriteIni(QStringLiteral("[Main]\nLeft=%1\nTop=%2\nRight=%3\nBottom=%4\nLayout=0\n"
                          "R1Height=%5\n[LV11]\nWidth=%6\n")
               .arg(saved.left())
               .arg(saved.top())
               .arg(saved.left() + saved.width())
               .arg(saved.top() + saved.height())
               .arg(saved.height() - 25)
               .arg(saved.width() - 2)
               .toUtf8());
  QProcess app;
  const unsigned long w = Start(app);
  QVERIFY(w);
  const QSize screen = x_.ScreenSize();
  // The whole title bar on the screen: the top edge, both ends.
  const auto reachable = [&] {
    const QRect outer = Outer(w);
    return outer.top() >= 0 && outer.left() >= 0 && outer.right() < screen.width() &&
           outer.top() + x_.FrameExtents(w).top() < screen.height();
  };
  QTRY_VERIFY2_WITH_TIMEOUT(reachable(),
                            qPrintable(QStringLiteral("the window with its frame at %1,%2 %3x%4")
                                           .arg(Outer(w).left())
                                           .arg(Outer(w).top())
                                           .arg(Outer(w).width())
                                           .arg(Outer(w).height())),
                            10000);
  QVERIFY(Close(app, w));
}

void TestWindowEndToEnd::escapeInTheAddressBoxGoesBackToTheList() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkdir("alpha"));
  struct stat shown {
  }, alpha{};
  QVERIFY(stat(QFile::encodeName(folder.path()).constData(), &shown) == 0);
  QVERIFY(stat(QFile::encodeName(folder.path() + "/alpha").constData(), &alpha) == 0);
  WriteIni("[Main]\nLayout=0\n");
  QProcess app;
  const unsigned long w = Start(app, {folder.path()});
  QVERIFY(w);
  QTRY_VERIFY_WITH_TIMEOUT(WatchedInodes(app.processId()).contains(shown.st_ino), 15000);
  QTRY_COMPARE_WITH_TIMEOUT(x_.ActiveWindow(), w, 10000);
  // A path typed and taken back with Esc; then the keys act on the list:
  // typing a name selects it, Enter opens it.
  QVERIFY(Xdo({"key", "ctrl+l"}));
  QVERIFY(Xdo({"type", "--delay", "5", "/nowhere/typed"}));
  QVERIFY(Xdo({"key", "Escape"}));
  QVERIFY(Xdo({"type", "--delay", "5", "alpha"}));
  QVERIFY(Xdo({"key", "Return"}));
  QTRY_VERIFY_WITH_TIMEOUT(WatchedInodes(app.processId()).contains(alpha.st_ino), 10000);
  QVERIFY(Close(app, w));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestWindowEndToEnd)
#include "tst_window_e2e.moc"
