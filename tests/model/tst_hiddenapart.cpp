// Hidden items kept apart: while hidden items are not shown, they are listed
// but kept out of the rows, so that showing them again takes no listing; a
// choice made while a job looks at the folder holds when the job is done.
#include <QSignalSpy>
#include <QTest>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/model/FolderModel.h"

class TestHiddenApart : public QObject {
  Q_OBJECT
 private slots:
  void toggleTakesNoListing();
  void toggledWhileAJobRuns_data();
  void toggledWhileAJobRuns();
};

void TestHiddenApart::toggleTakesNoListing() {
  TestTree t;
  for (const char* n : {"a", ".b", ".c", "d"}) t.File(n);
  CheckedModel m;
  m.SetShowHidden(false);
  QVERIFY_CONSISTENT(m);
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"a", "d"}));
  QCOMPARE(m.HiddenApart(), 2);
  const QPersistentModelIndex d = m.IndexOfName("d");
  const quint64 listings = FolderModel::ListingsStarted();
  m.SetShowHidden(true);
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{".b", ".c", "a", "d"}));
  QCOMPARE(m.HiddenApart(), 0);
  m.SetShowHidden(false);
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"a", "d"}));
  QCOMPARE(m.HiddenApart(), 2);
  QCOMPARE(FolderModel::ListingsStarted(), listings);
  QCOMPARE(m.ItemRawName(d), QByteArray("d"));
}

void TestHiddenApart::toggledWhileAJobRuns_data() {
  QTest::addColumn<bool>("reload");  // else the notifier's changed names
  QTest::addColumn<bool>("shownBefore");
  QTest::newRow("changes, then shown") << false << false;
  QTest::newRow("changes, then put apart") << false << true;
  QTest::newRow("reload, then shown") << true << false;
  QTest::newRow("reload, then put apart") << true << true;
}

void TestHiddenApart::toggledWhileAJobRuns() {
  QFETCH(bool, reload);
  QFETCH(bool, shownBefore);
  TestTree t;
  t.File("a");
  CheckedModel m;
  m.SetShowHidden(shownBefore);
  QVERIFY_CONSISTENT(m);
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  // A hidden item comes while a job looks at the folder for the old choice.
  t.File(".new");
  QSignalSpy done(&m, reload ? &FolderModel::loadFinished : &FolderModel::changesApplied);
  if (reload) {
    m.Reload();
    QCOMPARE(m.CurrentState(), FolderModel::State::Reloading);
    QVERIFY_CONSISTENT(m);
  } else {
    m.ApplyChanges({".new"});
    QCOMPARE(m.CurrentState(), FolderModel::State::Changing);
    QVERIFY_CONSISTENT(m);
  }
  m.SetShowHidden(!shownBefore);
  QVERIFY_CONSISTENT(m);
  QVERIFY(done.wait());
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  const bool shown = !shownBefore;
  QCOMPARE(m.IndexOfName(".new").isValid(), shown);
  QCOMPARE(m.HiddenApart(), shown ? 0 : 1);
  QCOMPARE(RowNames(m).contains("a"), true);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestHiddenApart)
#include "tst_hiddenapart.moc"
