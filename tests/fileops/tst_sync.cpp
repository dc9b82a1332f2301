// A synchronisation through the queue: one operation that makes two
// folders alike as planned, undone in one step (what it made goes to the
// trash, what it replaced or deleted comes back) and redone.
#include <fcntl.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QTest>

#include "FileOpsFixture.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/SyncPlan.h"

namespace {

// With no rel this is the folder itself, the form CompareFolders and Names are given.
QByteArray P(const QTemporaryDir& dir, const QByteArray& rel = {}) {
  return rel.isEmpty() ? QFile::encodeName(dir.path()) : QFile::encodeName(dir.path()) + '/' + rel;
}

void Touch(const QByteArray& path, qint64 mtime) {
  // The first entry is the access time and the second the modification time, both in whole
  // seconds.
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, path.constData(), times, 0);
}

// A tree's snapshot without its folders' times, which every change inside
// a folder moves.
QMap<QByteArray, QByteArray> Tree(const QByteArray& root) {
  QMap<QByteArray, QByteArray> tree = Snapshot(root);
  // A folder's value begins with "d ", and the search for a space starts after that, so "d 0755
  // 123" is cut to "d 0755". Files keep their whole value.
  for (auto it = tree.begin(); it != tree.end(); ++it)
    if (it.value().startsWith("d ")) it.value() = it.value().left(it.value().indexOf(' ', 2));
  return tree;
}

}  // namespace

class TestSync : public QObject {
  Q_OBJECT
 private slots:
  void applyUndoRedo_data();
  void applyUndoRedo();
  void rowChangedBeforeApplying();
};

void TestSync::applyUndoRedo_data() {
  QTest::addColumn<int>("direction");
  QTest::addColumn<bool>("deleteExtras");
  QTest::addColumn<QByteArrayList>("left");  // names after the synchronisation
  QTest::addColumn<QByteArrayList>("right");
  QTest::addColumn<QByteArray>("newerLeft");  // newer.txt's bytes on the left afterwards
  // Nothing is deleted, so both sides end with the same four names, and newer.txt on the left
  // takes the right's newer content.
  QTest::newRow("both ways") << int(SyncDirection::Both) << false
                             << QByteArrayList{"newer.txt", "onlyleft", "onlyright.txt", "sub"}
                             << QByteArrayList{"newer.txt", "onlyleft", "onlyright.txt", "sub"}
                             << QByteArray("right, newer");
  // The left decides: onlyright.txt goes, and the left's newer.txt stays as it is even though the
  // right's is newer.
  QTest::newRow("mirror to the right")
      << int(SyncDirection::LeftToRight) << true << QByteArrayList{"newer.txt", "onlyleft", "sub"}
      << QByteArrayList{"newer.txt", "onlyleft", "sub"} << QByteArray("left");
}

void TestSync::applyUndoRedo() {
  QFETCH(int, direction);
  QFETCH(bool, deleteExtras);
  QFETCH(QByteArrayList, left);
  QFETCH(QByteArrayList, right);
  QFETCH(QByteArray, newerLeft);
  QTemporaryDir a, b, trash;
  MakeTree(P(a), {"d onlyleft 0755", "f onlyleft/in.txt 0644 in", "f newer.txt 0644 left",
                  "d sub 0755", "f sub/deep.txt 0644 deep-left"});
  MakeTree(P(b), {"f onlyright.txt 0644 right", "f newer.txt 0644 right, newer", "d sub 0755",
                  "f sub/deep.txt 0644 deep-right!"});
  // Set after MakeTree, as writing the files would move the times again. The pairs lie 9000
  // seconds apart and point opposite ways: newer.txt is newer on the right, sub/deep.txt on the
  // left.
  Touch(P(a, "newer.txt"), 1600000000);
  Touch(P(b, "newer.txt"), 1600009000);
  Touch(P(a, "sub/deep.txt"), 1600009000);
  Touch(P(b, "sub/deep.txt"), 1600000000);
  const auto beforeA = Tree(P(a)), beforeB = Tree(P(b));

  CompareOptions options;
  // Needed for sub/deep.txt, which differs inside a folder that both sides have.
  options.recursive = true;
  std::atomic<bool> cancel{false};
  const SyncPlan plan = SyncPlan::FromComparison(CompareFolders(P(a), P(b), options, cancel),
                                                 SyncDirection(direction), deleteExtras);
  FileOperations ops;
  ops.SetHomeTrash(P(trash, "Trash"));
  const FileOpResult done = Await(ops, ops.Start(plan.Request()));
  QVERIFY2(done.Ok(), qPrintable(done.refused + done.errors.join(u'\n')));
  QCOMPARE(Names(P(a)), left);
  QCOMPARE(Names(P(b)), right);
  QCOMPARE(ReadFile(P(a, "newer.txt")), newerLeft);
  // The newer deep file went to the right either way; the replaced one is
  // in the trash, not gone.
  QCOMPARE(ReadFile(P(b, "sub/deep.txt")), QByteArray("deep-left"));
  // sub/deep.txt is replaced in either row, so something must always have reached the trash.
  QVERIFY(!Names(P(trash, "Trash/files")).isEmpty());
  const auto afterA = Tree(P(a)), afterB = Tree(P(b));
  // After it, the folders are alike as planned.
  const CompareResult again = CompareFolders(P(a), P(b), options, cancel);
  // The comparison lists differences only, so no items means the two folders are alike.
  QCOMPARE(again.items.size(), 0);

  QCOMPARE(ops.UndoHistory().UndoText(),
           QStringLiteral("Undo Synchronise of “%1” and “%2”")
               .arg(QFileInfo(a.path()).fileName(), QFileInfo(b.path()).fileName()));
  // One undo for the whole synchronisation: copies, replacements and deletions are a single step
  // in the history.
  const FileOpResult undone = Await(ops, ops.Undo().id);
  QVERIFY2(undone.Ok(), qPrintable(undone.refused + undone.errors.join(u'\n')));
  QCOMPARE(Tree(P(a)), beforeA);
  QCOMPARE(Tree(P(b)), beforeB);

  const FileOpResult redone = Await(ops, ops.Redo().id);
  QVERIFY2(redone.Ok(), qPrintable(redone.refused + redone.errors.join(u'\n')));
  // Compared with the state after the first run, not with the plan, so a redo must give the same
  // trees again.
  QCOMPARE(Tree(P(a)), afterA);
  QCOMPARE(Tree(P(b)), afterB);
}

void TestSync::rowChangedBeforeApplying() {
  QTemporaryDir a, b, trash;
  // b stays empty, so with Both each file starts as a row to be copied to the right.
  MakeTree(P(a), {"f one.txt 0644 1", "f two.txt 0644 2"});
  std::atomic<bool> cancel{false};
  SyncPlan plan =
      SyncPlan::FromComparison(CompareFolders(P(a), P(b), {}, cancel), SyncDirection::Both, false);
  QCOMPARE(plan.Rows().size(), 2);
  // Turns the row of two.txt from a copy into a deletion on the left; it then never reaches b.
  QVERIFY(plan.SetAction(1, SyncAction::DeleteLeft));
  // Only one.txt is still copied, and its content "1" is a single byte; the deletion is counted
  // apart.
  QCOMPARE(SyncPlan::Describe(plan.Count()),
           QStringLiteral("1 file (1 bytes) to the right, 1 deleted (to the trash)."));
  FileOperations ops;
  ops.SetHomeTrash(P(trash, "Trash"));
  QVERIFY(Await(ops, ops.Start(plan.Request())).Ok());
  QCOMPARE(Names(P(a)), QByteArrayList{"one.txt"});
  QCOMPARE(Names(P(b)), QByteArrayList{"one.txt"});
  // Takes back both halves: two.txt returns from the trash and the copy of one.txt leaves b, which
  // is empty again.
  QVERIFY(Await(ops, ops.Undo().id).Ok());
  QCOMPARE(Names(P(a)), (QByteArrayList{"one.txt", "two.txt"}));
  QCOMPARE(Names(P(b)), QByteArrayList{});
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestSync)
#include "tst_sync.moc"
