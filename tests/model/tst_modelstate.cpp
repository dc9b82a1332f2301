// What the folder model is doing and what it checks about itself: a sort
// that comes out wrong is noticed (IsConsistent names the rows), on every
// path that sorts; a look for a folder that seems gone waits for the job
// under way, so that nothing of that job arrives after the folder vanished.
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/FolderSort.h"

namespace {

// Sorts come out wrong while it lives (from Break() on).
struct BrokenSort {
  void Break() { BreakSortOrderForTesting(true); }
  ~BrokenSort() { BreakSortOrderForTesting(false); }
};

// "a", "b", "c" for a few files; "n0", "n1" ... for many.
QByteArray FileName(int i, int files) {
  return files <= 3 ? QByteArray(1, char('a' + i)) : "n" + QByteArray::number(i);
}

}  // namespace

class TestModelState : public QObject {
  Q_OBJECT
 private slots:
  void brokenSortIsNoticed_data();
  void brokenSortIsNoticed();
  void lookForTheFolderWaitsForTheListing();
};

void TestModelState::brokenSortIsNoticed_data() {
  QTest::addColumn<int>("files");
  QTest::addColumn<QString>("step");
  QTest::addColumn<QByteArray>("first");  // the rows 0 and 1 the broken sort gives
  QTest::addColumn<QByteArray>("second");
  QTest::newRow("a listing, sorted at once") << 3 << "list" << QByteArray("b") << QByteArray("a");
  QTest::newRow("a listing in batches") << 3000 << "list" << QByteArray("n1") << QByteArray("n0");
  QTest::newRow("a sort on the GUI thread") << 3 << "sort" << QByteArray("b") << QByteArray("c");
  QTest::newRow("a sort on a worker")
      << 3000 << "sort" << QByteArray("n2998") << QByteArray("n2999");
  QTest::newRow("a reload") << 3 << "reload" << QByteArray("b") << QByteArray("a");
}

void TestModelState::brokenSortIsNoticed() {
  QFETCH(int, files);
  QFETCH(QString, step);
  QFETCH(QByteArray, first);
  QFETCH(QByteArray, second);
  TestTree t;
  for (int i = 0; i < files; ++i) t.File(FileName(i, files));
  CheckedModel m;
  BrokenSort broken;
  if (step != QLatin1String("list")) {
    QVERIFY(LoadFolder(m, t.Path()));
    QVERIFY_CONSISTENT(m);
  }
  broken.Break();
  if (step == QLatin1String("list")) {
    QVERIFY(LoadFolder(m, t.Path()));
  } else if (step == QLatin1String("sort")) {
    m.SortTree(0, sdDescending);
    QTRY_VERIFY(!m.IsSorting());
  } else {
    t.File("extra");
    m.Reload();
    QVERIFY(WaitForLoad(m));
  }
  QCOMPARE(RowNames(m).mid(0, 2), (QList<QByteArray>{first, second}));
  QString why;
  QVERIFY(!m.IsConsistent(&why));
  QVERIFY2(why.contains(QStringLiteral("row 0 \"%1\" sorts after row 1 \"%2\"")
                            .arg(QString::fromUtf8(first), QString::fromUtf8(second))),
           qPrintable(why));
  // What every model test checks after its steps fails too.
  QString checked;
  QVERIFY(!m.Check(&checked));
  QVERIFY2(checked.contains(QStringLiteral("sorts after")), qPrintable(checked));
}

void TestModelState::lookForTheFolderWaitsForTheListing() {
  TestTree t;
  t.Dir("sub");
  for (int i = 0; i < 2000; ++i) t.File("sub/f" + QByteArray::number(i));
  CheckedModel m;
  QSignalSpy vanished(&m, &FolderModel::folderVanished);
  m.SetFolder(TNamespace::FromPath(t.PathOf("sub")));
  QVERIFY_CONSISTENT(m);
  // Gone while it is listed (the listing may have opened it already).
  QCOMPARE(::rename(t.PathOf("sub").constData(), t.PathOf("moved").constData()), 0);
  m.VerifyFolder();
  QCOMPARE(m.CurrentState(), FolderModel::State::Listing);
  QVERIFY_CONSISTENT(m);
  QVERIFY(vanished.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(vanished.first().first().value<TNamespace>(), TNamespace::FromPath(t.Path()));
  // The listing was over before the look began: no job is left to bring
  // rows of the folder gone.
  QCOMPARE(m.CurrentState(), FolderModel::State::Idle);
  QCOMPARE(m.rowCount(), 0);
  QCOMPARE(vanished.size(), 1);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestModelState)
#include "tst_modelstate.moc"
