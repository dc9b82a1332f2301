// First listings of one folder at the same time read it once: the listings
// that start while another reads join it and get every entry, each model
// keeping rows of its own; a reader whose own listing is cancelled reads on
// for those that joined; listings with other options read for themselves.
#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

#include "CheckedModel.h"
#include "Gate.h"
#include "TestTree.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/SharedReading.h"

class TestSharedReading : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup() { SharedReading::SetHoldForTesting({}); }
  void listingsStartedMeanwhileJoin_data();
  void listingsStartedMeanwhileJoin();
  void otherOptionsReadForThemselves();

 private:
  std::unique_ptr<TestTree> tree_;
  std::shared_ptr<Gate> gate_;
  std::shared_ptr<std::atomic<int>> held_;  // readings waiting at the gate
};

void TestSharedReading::init() {
  tree_ = std::make_unique<TestTree>();
  for (int i = 0; i < 3000; ++i) tree_->File("file " + QByteArray::number(i), i);
  tree_->Dir("a folder");
  tree_->File(".hidden file");
  // Every reading waits after its first entries until the test lets it go.
  gate_ = std::make_shared<Gate>();
  held_ = std::make_shared<std::atomic<int>>(0);
  SharedReading::SetHoldForTesting([gate = gate_, held = held_] {
    ++*held;
    gate->Wait();
  });
}

void TestSharedReading::listingsStartedMeanwhileJoin_data() {
  QTest::addColumn<bool>("readerLeaves");
  QTest::newRow("all stay") << false;
  QTest::newRow("the reader's pane leaves") << true;
}

void TestSharedReading::listingsStartedMeanwhileJoin() {
  QFETCH(bool, readerLeaves);
  const TNamespace folder = TNamespace::FromPath(tree_->Path());
  std::vector<std::unique_ptr<CheckedModel>> models;
  for (int i = 0; i < 6; ++i) models.push_back(std::make_unique<CheckedModel>());
  const int joinsBefore = SharedReading::JoinsForTesting();
  models[0]->SetFolder(folder);
  QTRY_COMPARE(held_->load(), 1);  // the first reads, and waits after its first entries
  for (size_t i = 1; i < models.size(); ++i) models[i]->SetFolder(folder);
  QTRY_COMPARE(SharedReading::JoinsForTesting() - joinsBefore, 5);
  if (readerLeaves) models[0]->Clear();
  gate_->Open();
  for (size_t i = readerLeaves ? 1 : 0; i < models.size(); ++i) {
    QVERIFY(WaitForLoad(*models[i]));
    QTRY_VERIFY(!models[i]->IsSorting());
  }
  for (size_t i = readerLeaves ? 1 : 0; i < models.size(); ++i) {
    CheckedModel& m = *models[i];
    QVERIFY_CONSISTENT(m);
    QCOMPARE(m.rowCount(), 3002);
    QCOMPARE(RowNames(m), RowNames(*models.back()));
    QVERIFY(m.IndexOfName(".hidden file").isValid());
    QCOMPARE(m.ListingError(), 0);
  }
  if (readerLeaves) {
    QVERIFY_CONSISTENT(*models[0]);
    QCOMPARE(models[0]->rowCount(), 0);
  }
}

void TestSharedReading::otherOptionsReadForThemselves() {
  const TNamespace folder = TNamespace::FromPath(tree_->Path());
  CheckedModel shown, apart;
  apart.SetShowHidden(false);
  const int joinsBefore = SharedReading::JoinsForTesting();
  shown.SetFolder(folder);
  apart.SetFolder(folder);
  // Both read, each waiting at the gate: neither joined the other.
  gate_->Open();
  QVERIFY(WaitForLoad(shown));
  QVERIFY(WaitForLoad(apart));
  QCOMPARE(SharedReading::JoinsForTesting(), joinsBefore);
  QVERIFY_CONSISTENT(shown);
  QVERIFY_CONSISTENT(apart);
  QCOMPARE(shown.rowCount(), 3002);
  QCOMPARE(apart.rowCount(), 3001);
  QCOMPARE(apart.HiddenApart(), 1);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestSharedReading)
#include "tst_sharedreading.moc"
