// Folders named on the command line: each opens in the next shown pane in
// reading order; a missing one says so in its pane, which stays where it is.
#include <sys/stat.h>

#include <QtTest>

#include "MainWindowSetup.h"
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

// Each data row gets its own main window in main_. A failed check returns from the test function
// at once, so the window is destroyed in cleanup(), which Qt Test runs after a failing row too.
class TestStartFolders : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void argumentPath_data();
  void argumentPath();
  void foldersOpenInShownPanes_data();
  void foldersOpenInShownPanes();

 private:
  std::unique_ptr<TMain> main_;
  // init() hands its address to RecordMessageBoxes. The folder test requires it to be empty at the
  // end: trouble with a folder is told in a pane, not in a box.
  QStringList boxes_;
};

void TestStartFolders::init() {
  testsupport::RecordMessageBoxes(&boxes_);
  testsupport::UseWorkArea();
}

void TestStartFolders::cleanup() {
  testsupport::DestroyMain(main_);
}

void TestStartFolders::argumentPath_data() {
  QTest::addColumn<QByteArray>("argument");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("absolute") << QByteArray("/srv/data") << QByteArray("/srv/data");
  QTest::newRow("relative") << QByteArray("docs") << QByteArray("/home/u/docs");
  QTest::newRow("dot and trailing slash") << QByteArray("./docs/") << QByteArray("/home/u/docs");
  // The ".." removes the last part of the base: /home/u and ../v give /home/v.
  QTest::newRow("parent") << QByteArray("../v") << QByteArray("/home/v");
  QTest::newRow("root") << QByteArray("/") << QByteArray("/");
  QTest::newRow("file URL") << QByteArray("file:///tmp/a%20b") << QByteArray("/tmp/a b");
  // A launcher passes a name that is not UTF-8 percent-encoded: the bytes stay.
  QTest::newRow("file URL, Latin-1 name")
      << QByteArray("file:///tmp/caf%E9") << QByteArray("/tmp/caf\xe9");
  // Arguments are bytes, not text: 0xE9 alone is no valid UTF-8, so decoding it on the way would
  // lose the name.
  QTest::newRow("raw bytes") << QByteArray("/tmp/caf\xe9") << QByteArray("/tmp/caf\xe9");
  // Other locations stay as given: they are no path below the folder.
  QTest::newRow("sftp URL") << QByteArray("sftp://host/dir") << QByteArray("sftp://host/dir");
  QTest::newRow("trash URL") << QByteArray("trash:///") << QByteArray("trash:///");
  // A colon alone makes no URL: without "://" the argument is a relative name and is joined to
  // /home/u.
  QTest::newRow("a colon in a name") << QByteArray("a:b") << QByteArray("/home/u/a:b");
}

void TestStartFolders::argumentPath() {
  QFETCH(QByteArray, argument);
  QFETCH(QByteArray, expected);
  // The base folder is passed in, so the result does not depend on the directory the test runs in,
  // and no main window is needed.
  QCOMPARE(TMain::StartFolderPath(argument, "/home/u"), expected);
}

void TestStartFolders::foldersOpenInShownPanes_data() {
  QTest::addColumn<int>("layoutItem");        // 0 1x1 … 4 2x3
  QTest::addColumn<QStringList>("args");      // "d1", "d2": folders; "missing", "file", a URL
  // Both lists need an entry for each of the ListViews, hidden panes included, because the test
  // indexes them by pane number.
  QTest::addColumn<QStringList>("expected");  // per pane in ListViews order: folder or "Desktop"
  QTest::addColumn<QStringList>("messages");  // per pane: a word of its message, or ""
  QTest::newRow("none") << 4 << QStringList{} << QStringList{"Desktop", "Desktop", "Desktop",
                                                             "Desktop", "Desktop", "Desktop"}
                        << QStringList{"", "", "", "", "", ""};
  QTest::newRow("two in 2x3") << 4 << QStringList{"d1", "d2"}
                              << QStringList{"d1", "d2", "Desktop", "Desktop", "Desktop", "Desktop"}
                              << QStringList{"", "", "", "", "", ""};
  // 2x2 shows LV11, LV12, LV21, LV22: the third folder goes to LV21.
  QTest::newRow("three in 2x2 skip the hidden pane")
      << 3 << QStringList{"d1", "d2", "d1"}
      << QStringList{"d1", "d2", "Desktop", "d1", "Desktop", "Desktop"}
      << QStringList{"", "", "", "", "", ""};
  // The missing folder still uses up the first pane: d2 opens in the second one and does not move
  // up.
  QTest::newRow("missing folder stays on the Desktop")
      << 4 << QStringList{"missing", "d2"}
      << QStringList{"Desktop", "d2", "Desktop", "Desktop", "Desktop", "Desktop"}
      << QStringList{"exist", "", "", "", "", ""};
  QTest::newRow("a file is not a folder")
      << 4 << QStringList{"file"}
      << QStringList{"Desktop", "Desktop", "Desktop", "Desktop", "Desktop", "Desktop"}
      << QStringList{"not a folder", "", "", "", "", ""};
  // Listed through GIO, which cannot reach the host: the pane says why.
  QTest::newRow("a remote location opens in its pane")
      << 4 << QStringList{"sftp://host/dir", "d2"}
      << QStringList{"sftp://host/dir", "d2", "Desktop", "Desktop", "Desktop", "Desktop"}
      << QStringList{"“dir”", "", "", "", "", ""};
  // Unlike the sftp location above, the pane does not go to this URL: it stays on the Desktop and
  // names the URL in its message. The next folder still gets the second pane.
  QTest::newRow("a web page is not a folder")
      << 4 << QStringList{"https://example.com/page", "d2"}
      << QStringList{"Desktop", "d2", "Desktop", "Desktop", "Desktop", "Desktop"}
      << QStringList{"https://example.com/page", "", "", "", "", ""};
  // One pane is shown for two folders: d1 takes it, and the message about the one left over
  // appears in that same pane.
  QTest::newRow("more folders than panes in 1x1")
      << 0 << QStringList{"d1", "d2"}
      << QStringList{"d1", "Desktop", "Desktop", "Desktop", "Desktop", "Desktop"}
      << QStringList{"in use", "", "", "", "", ""};
}

void TestStartFolders::foldersOpenInShownPanes() {
  QFETCH(int, layoutItem);
  QFETCH(QStringList, args);
  QFETCH(QStringList, expected);
  QFETCH(QStringList, messages);
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  QVERIFY(::mkdir(base + "/d1", 0700) == 0);
  QVERIFY(::mkdir(base + "/d2", 0700) == 0);
  QFile file(dir.filePath("file"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();

  // The layout comes from the settings, which load before the folders open.
  QFile ini(dir.filePath("settings.ini"));
  QVERIFY(ini.open(QIODevice::WriteOnly));
  ini.write("[Main]\nLayout=" + QByteArray::number(layoutItem) + "\n");
  // Closed here so that the text is in the file before the main window reads it.
  ini.close();
  main_ = std::make_unique<TMain>(nullptr);
  // Main only points at the window; main_ stays the owner and is what cleanup() destroys.
  Main = main_.get();
  Main->SetSettingsFileName(ini.fileName());
  Main->DoCreate();
  QList<QByteArray> raw;
  // Names such as "d1" are joined to the temporary folder, while the URLs pass through unchanged,
  // as the rows of argumentPath() show.
  for (const QString& a : args) raw << TMain::StartFolderPath(a.toUtf8(), base);
  Main->SetStartFolders(raw);
  // The tick is called by hand, so the test does not wait for the timer's interval.
  Main->RefreshTimer->Tick();
  QCOMPARE(Main->GetLayout(), layoutItem);
  for (size_t i = 0; i < ListViews.size(); ++i) {
    TVirtualExplorerListviewEx* L = ListViews[i];
    const QString name = L->objectName();
    const TNamespace want = expected[int(i)] == "Desktop" ? TNamespace::Desktop()
                            : expected[int(i)].contains("://")
                                ? TNamespace::FromUri(expected[int(i)].toUtf8())
                                : TNamespace::FromPath(base + '/' + expected[int(i)].toUtf8());
    QTRY_VERIFY2(L->RootFolderNamespace() == want, qPrintable(name));
    // A message that is expected is waited for, since a listing can fail after the pane has taken
    // its folder. An empty one is checked once, as soon as the folder is right.
    if (messages[int(i)].isEmpty()) {
      QVERIFY2(L->MessageText().isEmpty(), qPrintable(name + ": " + L->MessageText()));
    } else {
      QTRY_VERIFY2(L->MessageText().contains(messages[int(i)]),
                   qPrintable(name + ": " + L->MessageText()));
    }
  }
  QVERIFY(boxes_.isEmpty());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestStartFolders)
#include "tst_startfolders.moc"
