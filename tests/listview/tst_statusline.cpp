// The status line under a pane's items: item count, selection and free space.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "PaneFixture.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/core/VolumeSpace.h"
#include "platform/shell/view/PaneStatusLine.h"

// Checks the status line's words twice over: from the static text functions with figures handed
// in, and from a live pane on a folder tree made anew for each test. Totals is declared a metatype
// so that it can be a column of a test table. Selection changes must show at once and are compared
// directly, while changed files, free space and layout may come later and are retried. Free space
// goes through the one VolumeSpace instance all panes share, so a test that changes its interval
// has to set it again before it ends.
Q_DECLARE_METATYPE(FolderModel::Totals)

class TestStatusLine : public QObject {
  Q_OBJECT

 private slots:
  // If this check fails QtTest skips the test function, so no test runs on a tree that was not
  // made.
  void init() { QVERIFY(tree_.Make()); }
  void cleanup() { tree_.Remove(); }

  void texts_data();
  void texts();
  void followsThePane_data();
  void followsThePane();
  void followsNewFiles();
  void freeSpace();
  void oneReadingAVolume();
  void canBeHidden();

 private:
  TFolderTree tree_;
};

void TestStatusLine::texts_data() {
  QTest::addColumn<int>("items");
  QTest::addColumn<FolderModel::Totals>("selected");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty") << 0 << FolderModel::Totals{} << QStringLiteral("0 items");
  QTest::newRow("one") << 1 << FolderModel::Totals{} << QStringLiteral("1 item");
  QTest::newRow("many") << 12 << FolderModel::Totals{} << QStringLiteral("12 items");
  // Totals are given as folders, files and bytes: 0 + 2 selected, with 3010 bytes between them.
  QTest::newRow("files") << 12 << FolderModel::Totals{0, 2, 3010}
                         << QStringLiteral("2 of 12 selected, ") + FormatDataSize(3010);
  // With folders alone no size is shown, not even a zero.
  QTest::newRow("a folder") << 12 << FolderModel::Totals{1, 0, 0}
                            << QStringLiteral("1 of 12 selected (1 folder)");
  // 2 folders + 1 file make 3 selected; the 200 bytes are the file's.
  QTest::newRow("folders and a file")
      << 12 << FolderModel::Totals{2, 1, 200}
      << QStringLiteral("3 of 12 selected (2 folders), ") + FormatDataSize(200);
}

void TestStatusLine::texts() {
  QFETCH(int, items);
  QFETCH(FolderModel::Totals, selected);
  QFETCH(QString, expected);
  QCOMPARE(TPaneStatusLine::ItemsText(items, selected), expected);
}

void TestStatusLine::followsThePane_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QStringList>("select");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty folder") << QStringLiteral("delta") << QStringList{}
                                << QStringLiteral("0 items");
  QTest::newRow("one item") << QStringLiteral("alpha") << QStringList{} << QStringLiteral("1 item");
  // An empty folder name stands for the root of the tree, which has 6 items.
  QTest::newRow("many") << QString() << QStringList{} << QStringLiteral("6 items");
  QTest::newRow("two files") << QString() << QStringList{"beta.txt", "Bravo.md"}
                             << QStringLiteral("2 of 6 selected, ") + FormatDataSize(3010);
  // A folder's contents are not added up: it counts as a folder.
  QTest::newRow("a folder and a file")
      << QString() << QStringList{"alpha", "charlie.txt"}
      << QStringLiteral("2 of 6 selected (1 folder), ") + FormatDataSize(200);
}

void TestStatusLine::followsThePane() {
  QFETCH(QString, folder);
  QFETCH(QStringList, select);
  QFETCH(QString, expected);
  Pane lv = OpenPane(folder.isEmpty() ? tree_.Root() : tree_.Path(folder));
  QVERIFY(lv);
  // Selects through the pane, not the view, and adds one node at a time; the line must be right
  // after the last.
  for (const QString& name : select) lv->SetSelected(lv->FindNode(tree_.Path(name)), true);
  QCOMPARE(lv->StatusLineText(), expected);
  lv->ClearSelection();
  QCOMPARE(lv->StatusLineText().contains(QStringLiteral("selected")), false);
}

void TestStatusLine::followsNewFiles() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  lv->SetSelected(lv->FindNode(tree_.Path(QStringLiteral("echo.txt"))), true);
  // An empty file still shows its size of zero, unlike a folder, which shows none.
  QCOMPARE(lv->StatusLineText(), QStringLiteral("1 of 6 selected, ") + FormatDataSize(0));
  QVERIFY(WriteFile(tree_.Path(QStringLiteral("foxtrot.txt")), 5));
  // The same call reports a file made and a file removed, by name only, so the disk must be
  // changed before it.
  lv->Model()->ApplyChanges({QByteArrayLiteral("foxtrot.txt")});  // as the notifier does
  QTRY_COMPARE(lv->StatusLineText(), QStringLiteral("1 of 7 selected, ") + FormatDataSize(0));
  QVERIFY(QFile::remove(tree_.Path(QStringLiteral("echo.txt"))));
  lv->Model()->ApplyChanges({QByteArrayLiteral("echo.txt")});
  // The removed file was the selected one: 7 items become 6 and the selection part goes with it.
  QTRY_COMPARE(lv->StatusLineText(), QStringLiteral("6 items"));
}

void TestStatusLine::freeSpace() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  // Only the ending is compared, since the amount free can change at any moment.
  QTRY_VERIFY2(lv->StatusLineFreeText().endsWith(QStringLiteral(" free")),
               qPrintable(lv->StatusLineFreeText()));
  // A negative figure means there is none to show, and gives no text.
  QCOMPARE(TPaneStatusLine::FreeText(-1), QString());
  QCOMPARE(TPaneStatusLine::FreeText(1536), FormatDataSize(1536) + QStringLiteral(" free"));
  // Computer has no volume of its own.
  lv->BrowseTo(TNamespace::Computer());
  // Empty text alone could just mean a reading still under way, so the line must also have
  // finished reading.
  QTRY_VERIFY(!lv->StatusLine()->ReadingFreeSpace() && lv->StatusLineFreeText().isEmpty());
}

// Two panes on one disk: one reading of its free space, the same words in both.
void TestStatusLine::oneReadingAVolume() {
  Pane a = OpenPane(tree_.Root());
  Pane b = OpenPane(tree_.Path(QStringLiteral("alpha")));
  QVERIFY(a && b);
  QTRY_VERIFY(!a->StatusLineFreeText().isEmpty() && !b->StatusLineFreeText().isEmpty());
  VolumeSpace& space = VolumeSpace::Instance();
  const QByteArray rootDir = QFile::encodeName(tree_.Root());
  const QByteArray alphaDir = QFile::encodeName(tree_.Path(QStringLiteral("alpha")));
  // Checked against 0 first, or two folders without a known volume would pass as being on the same
  // one.
  QVERIFY(space.VolumeOf(rootDir) != 0);
  QCOMPARE(space.VolumeOf(alphaDir), space.VolumeOf(rootDir));
  QCOMPARE(a->StatusLineFreeText(), b->StatusLineFreeText());
  // Asked again by both within the interval: the one reading serves them.
  space.SetInterval(60 * 60 * 1000);
  // The interval is now 3,600,000 ms, an hour, so the reading already taken cannot grow too old
  // during the test.
  const int readings = space.Readings();
  QSignalSpy changed(&space, &VolumeSpace::changed);
  space.Ask(rootDir);
  space.Ask(alphaDir);
  // Each Ask() is answered with a changed signal of its own, two in all, while the count of
  // readings stays as it was.
  QTRY_COMPARE(changed.size(), 2);
  QCOMPARE(space.Readings(), readings);
  // The instance lives on after this test, and an hour's interval would hold back readings that
  // later tests wait for.
  space.SetInterval(1000);
}

void TestStatusLine::canBeHidden() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  QVERIFY(lv->StatusLineVisible());
  const int listHeight = lv->CurrentView()->height();
  lv->SetStatusLineVisible(false);
  QVERIFY(!lv->StatusLineVisible());
  // The height follows with the next layout, so it is tried until the list has grown.
  QTRY_VERIFY(lv->CurrentView()->height() > listHeight);  // the list takes the room
  lv->SetStatusLineVisible(true);
  QVERIFY(lv->StatusLineVisible());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
