// A listing and the folder's change watch. A refresh that arrives while the
// folder's first listing is still running: with the folder watched since
// before that listing began, the refresh joins it (one listing) and the
// changes made meanwhile still reach the rows; without a watch, the folder
// is listed again after it, its rows staying on screen meanwhile. A pane
// that navigates asks for the watch first and its listing waits for it:
// one listing. A watch armed only after its listing began lists again, so
// that a change in between still shows.
#include <QSignalSpy>
#include <QTest>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

// Hands the watch's changes to the model, as a pane does.
class Pane : public QObject, public IVirtualChangeNotifyTarget {
 public:
  explicit Pane(FolderModel* model) : model_(model) {}
  void KernelChangesNotified(const TKernelChangeBatch& batch) override {
    if (batch.overflow) {
      model_->Reload();
    } else {
      model_->ApplyChanges(batch.names);
    }
  }

 private:
  FolderModel* model_;
};

}  // namespace

class TestRefreshDuringListing : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { VirtualShellNotifyRefreshRate = 50; }
  void refreshDuringListing_data();
  void refreshDuringListing();
  void navigationListsOnce();
  void watchArmedAfterItsListingBegan();
};

void TestRefreshDuringListing::refreshDuringListing_data() {
  QTest::addColumn<bool>("watched");
  QTest::addColumn<quint64>("listings");
  QTest::newRow("watched: joins") << true << quint64(1);
  QTest::newRow("not watched: lists again") << false << quint64(2);
}

void TestRefreshDuringListing::refreshDuringListing() {
  QFETCH(bool, watched);
  QFETCH(quint64, listings);
  TestTree t;
  for (int i = 0; i < 2000; ++i) t.File("file " + QByteArray::number(i));
  CheckedModel m;
  Pane pane(&m);
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
  if (watched) {
    QVERIFY(notifier->NotifyWatchFolderRaw(&pane, t.Path()));
    QTRY_VERIFY(notifier->IsWatching(t.Path()));
  }
  const quint64 before = FolderModel::ListingsStarted();
  m.SetFolder(TNamespace::FromPath(t.Path()));
  QVERIFY_CONSISTENT(m);
  QVERIFY(m.IsLoading());
  // Changes while the listing runs, then the refresh.
  t.File("made during the listing");
  t.Remove("file 7");
  m.Reload();
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(FolderModel::ListingsStarted() - before, listings);
  // The watch's changes, or the second listing, bring what changed.
  QTRY_VERIFY(m.IndexOfName("made during the listing").isValid());
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IndexOfName("file 7").isValid());
  QVERIFY_CONSISTENT(m);
  QTRY_COMPARE(m.rowCount(), 2000);
  QVERIFY_CONSISTENT(m);
  notifier->UnRegisterKernelChangeNotify(&pane);
}

void TestRefreshDuringListing::navigationListsOnce() {
  TestTree t;
  for (int i = 0; i < 5000; ++i) t.File("file " + QByteArray::number(i));
  PaneController pane;
  FolderModel& m = *pane.Model();
  const quint64 before = FolderModel::ListingsStarted();
  pane.BrowseTo(TNamespace::FromPath(t.Path()));
  pane.SetActive(true);  // registers with the notifier and lists
  QVERIFY(WaitForLoad(m));
  QVERIFY(ChangeNotifier()->IsWatching(t.Path()));
  // The notice that the watch was armed comes before the report of a
  // change made after it: once the change shows, the notice was handled.
  t.File("made afterwards");
  QTRY_VERIFY(m.IndexOfName("made afterwards").isValid());
  QString why;
  QVERIFY2(m.IsConsistent(&why), qPrintable(why));
  QCOMPARE(m.rowCount(), 5001);
  QCOMPARE(FolderModel::ListingsStarted() - before, quint64(1));
}

void TestRefreshDuringListing::watchArmedAfterItsListingBegan() {
  TestTree t;
  for (int i = 0; i < 5000; ++i) t.File("file " + QByteArray::number(i));
  CheckedModel m;
  Pane pane(&m);
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
  const quint64 before = FolderModel::ListingsStarted();
  m.SetFolder(TNamespace::FromPath(t.Path()));
  QVERIFY(m.IsLoading());
  // Rows shown: the listing has opened the folder, so the watch below is
  // armed after it began (on a slow run the listing could otherwise open
  // the folder only after the arming, and one listing would be right).
  QTRY_VERIFY(m.rowCount() > 0);
  // Changes the listing may or may not see, then the watch: neither need
  // report them, so the model lists again once it hears of the arming.
  t.File("made before the watch");
  t.Remove("file 4999");
  QVERIFY(notifier->NotifyWatchFolderRaw(&pane, t.Path()));
  QTRY_VERIFY(notifier->IsWatching(t.Path()));
  QVERIFY_CONSISTENT(m);
  // The armed notice as a pane hands it on (Pane above passes only names).
  m.WatchArmed();
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(m.CurrentState() == FolderModel::State::Idle && !m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QVERIFY(m.IndexOfName("made before the watch").isValid());
  QVERIFY(!m.IndexOfName("file 4999").isValid());
  QCOMPARE(m.rowCount(), 5000);
  QCOMPARE(FolderModel::ListingsStarted() - before, quint64(2));
  notifier->UnRegisterKernelChangeNotify(&pane);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestRefreshDuringListing)
#include "tst_refreshduringlisting.moc"
