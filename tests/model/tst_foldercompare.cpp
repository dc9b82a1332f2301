// Comparing two folders (every kind of mark, recursive and by content), the
// synchronisation plan made from it, and where linked panes go.
#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/FolderCompare.h"
#include "platform/shell/model/LinkedPaths.h"
#include "platform/shell/model/SyncPlan.h"

namespace {

// A file with these bytes, modified at `mtime` seconds since the epoch.
void Put(const QString& path, const QByteArray& bytes, qint64 mtime) {
  // Makes the parent folders too, so a test can name "sub/deep/one.txt" straight away.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  // The times are set after the file is closed, as writing the bytes would change them again.
  // Access and modification time get the same whole second.
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// The pointer leads into `r`, so the result must outlive it. Null means the comparison has no
// entry for that path, which is how the tests see that two items are alike.
const CompareItem* Find(const CompareResult& r, const QByteArray& rel) {
  for (const CompareItem& it : r.items)
    if (it.rel == rel) return &it;
  return nullptr;
}

// Runs to its end on the calling thread: `cancel` is never set. The worker is tested in
// workerReportsAndCancels().
CompareResult Compare(const QTemporaryDir& a, const QTemporaryDir& b, CompareOptions o = {}) {
  std::atomic<bool> cancel{false};
  return CompareFolders(QFile::encodeName(a.path()), QFile::encodeName(b.path()), o, cancel);
}

}  // namespace

// Tests that need files make their own temporary folders, so no state passes from one to the next.
class TestFolderCompare : public QObject {
  Q_OBJECT
 private slots:
  void marks_data();
  void marks();
  void recursiveMarksTheFolderAndItsItems();
  void contentIgnoresTimesOfEqualBytes();
  void workerReportsAndCancels();
  void plan_data();
  void plan();
  void planRowsChangeOnlyToTheirChoices();
  void linkedSteps_data();
  void linkedSteps();
};

void TestFolderCompare::marks_data() {
  QTest::addColumn<QByteArray>("left");  // "" none, else bytes
  QTest::addColumn<qint64>("leftTime");
  QTest::addColumn<QByteArray>("right");
  QTest::addColumn<qint64>("rightTime");
  QTest::addColumn<bool>("content");
  QTest::addColumn<int>("leftMark");
  QTest::addColumn<int>("rightMark");
  const qint64 t = 1600000000;
  // The mark sits on the side that has the file; the side without it gets kCompareSame.
  QTest::newRow("only left") << QByteArray("a") << t << QByteArray() << t << false
                             << int(kCompareOnlyHere) << int(kCompareSame);
  QTest::newRow("only right") << QByteArray() << t << QByteArray("a") << t << false
                              << int(kCompareSame) << int(kCompareOnlyHere);
  QTest::newRow("left newer") << QByteArray("ab") << t + 60 << QByteArray("ab") << t << false
                              << int(kCompareNewer) << int(kCompareOlder);
  // Marks are bits that add up: the age differs between the sides, while the size bit is set on
  // both.
  QTest::newRow("right newer, other size")
      << QByteArray("a") << t << QByteArray("abc") << t + 60 << false
      << int(kCompareOlder | kCompareSizeDiffers) << int(kCompareNewer | kCompareSizeDiffers);
  // With equal times neither side is newer, so both get the same mark.
  QTest::newRow("same time, other size") << QByteArray("a") << t << QByteArray("ab") << t << false
                                         << int(kCompareSizeDiffers) << int(kCompareSizeDiffers);
  // t + 1 against t still counts as the same time, whereas the 60 seconds of the rows above do
  // not.
  QTest::newRow("a second apart is the same time")
      << QByteArray("ab") << t + 1 << QByteArray("ab") << t << false << int(kCompareSame)
      << int(kCompareSame);
  // By date, only size and time are looked at, so "ab" and "xy" pass as alike. The next row has
  // the same files with the contents compared, and both sides are marked.
  QTest::newRow("other bytes, same size and time, by date")
      << QByteArray("ab") << t << QByteArray("xy") << t << false << int(kCompareSame)
      << int(kCompareSame);
  QTest::newRow("other bytes, same size and time, by content")
      << QByteArray("ab") << t << QByteArray("xy") << t << true << int(kCompareContentDiffers)
      << int(kCompareContentDiffers);
  QTest::newRow("same bytes by content") << QByteArray("ab") << t << QByteArray("ab") << t << true
                                         << int(kCompareSame) << int(kCompareSame);
}

void TestFolderCompare::marks() {
  QFETCH(QByteArray, left);
  QFETCH(qint64, leftTime);
  QFETCH(QByteArray, right);
  QFETCH(qint64, rightTime);
  QFETCH(bool, content);
  QFETCH(int, leftMark);
  QFETCH(int, rightMark);
  QTemporaryDir a, b;
  // An item alike on both sides in each data row: it must get no entry, yet it counts in r.same.
  Put(a.filePath("same.txt"), "same", 1500000000);
  Put(b.filePath("same.txt"), "same", 1500000000);
  // An empty column means that the file is not made, so these rows cannot stand for a file of no
  // bytes.
  if (!left.isEmpty()) Put(a.filePath("x.txt"), left, leftTime);
  if (!right.isEmpty()) Put(b.filePath("x.txt"), right, rightTime);
  CompareOptions o;
  o.content = content;
  const CompareResult r = Compare(a, b, o);
  QVERIFY(r.errors.isEmpty());
  QVERIFY(!Find(r, "same.txt"));
  const CompareItem* it = Find(r, "x.txt");
  // An item without an entry is alike and stands for mark 0 on both sides.
  QCOMPARE(it ? int(it->left) : 0, leftMark);
  QCOMPARE(it ? int(it->right) : 0, rightMark);
  // `true` asks for the left side's marks and `false` for the right's. A name without marks gives
  // the default value, which is what the rows of alike files expect.
  QCOMPARE(r.TopMarks(true).value("x.txt"), CompareMarks(leftMark));
  QCOMPARE(r.TopMarks(false).value("x.txt"), CompareMarks(rightMark));
  // same.txt is counted in every row; x.txt joins it only when it got no entry, which makes 2.
  QCOMPARE(r.same, it ? 1 : 2);
}

// "sub" is on both sides with one new file on the left, "alone" is only on the left, and "kind" is
// a file on the left but a folder on the right.
void TestFolderCompare::recursiveMarksTheFolderAndItsItems() {
  QTemporaryDir a, b;
  const qint64 t = 1600000000;
  Put(a.filePath("sub/deep/one.txt"), "1", t);
  Put(b.filePath("sub/deep/one.txt"), "1", t);
  Put(a.filePath("sub/new.txt"), "new", t);
  Put(a.filePath("alone/x.txt"), "12345", t);
  Put(a.filePath("alone/y/z.txt"), "123", t);
  Put(a.filePath("kind"), "file", t);
  QDir(b.path()).mkpath("kind");
  // Not looked into: the folder present on both sides is alike.
  CompareResult flat = Compare(a, b);
  QVERIFY(!Find(flat, "sub"));
  QVERIFY(!Find(flat, "sub/new.txt"));
  CompareOptions o;
  o.recursive = true;
  const CompareResult r = Compare(a, b, o);
  const CompareItem* sub = Find(r, "sub");
  QVERIFY(sub);
  // The folder itself is on both sides; its mark comes from new.txt inside it.
  QCOMPARE(int(sub->left), int(kCompareDiffersInside));
  QVERIFY(Find(r, "sub/new.txt") && Find(r, "sub/new.txt")->left == kCompareOnlyHere);
  // sub/deep holds only one.txt, which is alike on both sides, so nothing marks it.
  QVERIFY(!Find(r, "sub/deep"));
  // A folder only on one side stands for all of it, with what it holds.
  const CompareItem* alone = Find(r, "alone");
  QVERIFY(alone && alone->left == kCompareOnlyHere && alone->leftDir);
  // x.txt has 5 bytes and y/z.txt has 3: two files and 8 bytes. The folder y is not counted as a
  // file.
  QCOMPARE(alone->leftFiles, 2);
  QCOMPARE(alone->leftSize, 8);
  QVERIFY(!Find(r, "alone/x.txt"));
  QCOMPARE(int(Find(r, "kind")->right), int(kCompareKindDiffers));
  // Parents before their items.
  int subAt = -1, newAt = -1;
  for (int i = 0; i < r.items.size(); ++i) {
    if (r.items[i].rel == "sub") subAt = i;
    if (r.items[i].rel == "sub/new.txt") newAt = i;
  }
  // Both start at -1, so this fails as well when either entry was not found.
  QVERIFY(subAt >= 0 && subAt < newAt);
}

void TestFolderCompare::contentIgnoresTimesOfEqualBytes() {
  QTemporaryDir a, b;
  // Big enough to take several reads, and differing in the last byte only.
  QByteArray big(3 << 20, 'x');
  // Size and time equal those of the file on the right, so only the contents can tell the two
  // apart.
  Put(a.filePath("big.bin"), big, 1600000000);
  Put(b.filePath("copy.bin"), big, 1600000500);
  Put(a.filePath("copy.bin"), big, 1600000000);
  // Changed only after both copies of copy.bin are written, so that the right-hand big.bin alone
  // ends in "y".
  big[big.size() - 1] = 'y';
  Put(b.filePath("big.bin"), big, 1600000000);
  CompareOptions o;
  o.content = true;
  const CompareResult r = Compare(a, b, o);
  QVERIFY(Find(r, "big.bin"));
  QCOMPARE(int(Find(r, "big.bin")->left), int(kCompareContentDiffers));
  // Same bytes at another time: alike when the contents decide.
  QVERIFY(!Find(r, "copy.bin"));
  // Two files of 3 MiB on two sides make 12,582,912 bytes: each of the four was read to its end,
  // also the pair with different times.
  QCOMPARE(r.hashedBytes, 4 * qint64(3 << 20));
}

void TestFolderCompare::workerReportsAndCancels() {
  QTemporaryDir a, b;
  Put(a.filePath("x.txt"), "a", 1600000000);
  FolderCompare compare;
  QSignalSpy done(&compare, &FolderCompare::finished);
  compare.Start(QFile::encodeName(a.path()), QFile::encodeName(b.path()), {});
  // The answer comes through the event loop, which has not run since Start(), so the comparison
  // still counts as running.
  QVERIFY(compare.IsRunning());
  QVERIFY(done.wait(10000));
  auto result = done.takeFirst().at(0).value<std::shared_ptr<const CompareResult>>();
  QVERIFY(result && !result->cancelled);
  // Compares the pointers: Result() gives the very object that the signal carried.
  QCOMPARE(compare.Result(), result);
  QCOMPARE(result->items.size(), 1);
  // A cancel answers at once, and the worker's late answer is dropped.
  compare.Start(QFile::encodeName(a.path()), QFile::encodeName(b.path()), {});
  compare.Cancel();
  // No event loop has run since Start(), so this one signal was sent from within Cancel().
  QCOMPARE(done.size(), 1);
  QVERIFY(done.takeFirst().at(0).value<std::shared_ptr<const CompareResult>>()->cancelled);
  QVERIFY(!compare.IsRunning());
  // The worker has ended, so its late answer is posted: delivered, it is
  // dropped.
  QVERIFY(WaitForWorkers(std::chrono::seconds(20)));
  QCoreApplication::processEvents();
  // Still the result of the first run: neither the cancelled answer nor the late one took its
  // place.
  QCOMPARE(compare.Result(), result);
}

void TestFolderCompare::plan_data() {
  QTest::addColumn<int>("direction");
  QTest::addColumn<bool>("deleteExtras");
  // The digit is the SyncAction as a number: 0 skips, 1 copies to the right, 2 copies to the left,
  // 3 deletes on the left, 4 deletes on the right. A new order of the enum breaks these rows.
  QTest::addColumn<QStringList>("actions");  // rel=action, in the plan's order
  QTest::addColumn<qint64>("toRight");
  QTest::addColumn<qint64>("toLeft");
  QTest::addColumn<qint64>("replaced");
  QTest::addColumn<qint64>("deleted");
  // size.txt has equal times and other sizes, so no side wins and it is skipped. Of the three
  // copies only the one of newer.txt replaces a file.
  QTest::newRow("both ways") << int(SyncDirection::Both) << false
                             << QStringList{"left.txt=1", "newer.txt=2", "right.txt=2",
                                            "size.txt=0"}
                             << qint64(1) << qint64(2) << qint64(1) << qint64(0);
  // A fixed direction overrides the age: the older left newer.txt goes over the newer one. Three
  // files are copied, and two of them, newer.txt and size.txt, replace something.
  QTest::newRow("to the right, extras kept")
      << int(SyncDirection::LeftToRight) << false
      << QStringList{"left.txt=1", "newer.txt=1", "right.txt=0", "size.txt=1"} << qint64(3)
      << qint64(0) << qint64(2) << qint64(0);
  // Differs from the row before only in right.txt, which is on the right alone: now it is deleted
  // instead of skipped.
  QTest::newRow("to the right, extras deleted")
      << int(SyncDirection::LeftToRight) << true
      << QStringList{"left.txt=1", "newer.txt=1", "right.txt=4", "size.txt=1"} << qint64(3)
      << qint64(0) << qint64(2) << qint64(1);
  QTest::newRow("to the left, extras deleted")
      << int(SyncDirection::RightToLeft) << true
      << QStringList{"left.txt=3", "newer.txt=2", "right.txt=2", "size.txt=2"} << qint64(0)
      << qint64(3) << qint64(2) << qint64(1);
}

void TestFolderCompare::plan() {
  QFETCH(int, direction);
  QFETCH(bool, deleteExtras);
  QFETCH(QStringList, actions);
  QFETCH(qint64, toRight);
  QFETCH(qint64, toLeft);
  QFETCH(qint64, replaced);
  QFETCH(qint64, deleted);
  QTemporaryDir a, b;
  const qint64 t = 1600000000;
  Put(a.filePath("left.txt"), "L", t);
  Put(b.filePath("right.txt"), "RR", t);
  Put(a.filePath("newer.txt"), "old", t);
  Put(b.filePath("newer.txt"), "newer", t + 100);
  Put(a.filePath("size.txt"), "1", t);
  Put(b.filePath("size.txt"), "22", t);
  QDir(a.path()).mkpath("both");
  QDir(b.path()).mkpath("both");
  // Alike on both sides, so neither the file nor its folder may appear among the plan's rows.
  Put(a.filePath("both/in.txt"), "x", t);
  Put(b.filePath("both/in.txt"), "x", t);
  CompareOptions o;
  o.recursive = true;
  const SyncPlan plan =
      SyncPlan::FromComparison(Compare(a, b, o), SyncDirection(direction), deleteExtras);
  QStringList got;
  for (const SyncRow& row : plan.Rows())
    got << QString::fromUtf8(row.item.rel) + u'=' + QString::number(int(row.action));
  QCOMPARE(got, actions);
  const SyncPlan::Totals totals = plan.Count();
  QCOMPARE(totals.toRightFiles, toRight);
  QCOMPARE(totals.toLeftFiles, toLeft);
  QCOMPARE(totals.replaced, replaced);
  QCOMPARE(totals.deleted, deleted);
  // The request: what is replaced or deleted goes to the trash first.
  const FileOpRequest request = plan.Request();
  QCOMPARE(request.kind, FileOpKind::Sync);
  QCOMPARE(request.sources.size(), toRight + toLeft);
  // Each source needs its target, so the two lists must be equally long.
  QCOMPARE(request.targets.size(), request.sources.size());
  // For "to the right, extras deleted" that is 2 replaced and 1 deleted, so 3 paths.
  QCOMPARE(request.syncTrash.size(), replaced + deleted);
}

void TestFolderCompare::planRowsChangeOnlyToTheirChoices() {
  QTemporaryDir a, b;
  Put(a.filePath("left.txt"), "L", 1600000000);
  const SyncPlan fixed = SyncPlan::FromComparison(Compare(a, b), SyncDirection::Both, false);
  SyncPlan plan = fixed;
  QCOMPARE(plan.Rows().size(), 1);
  // With a file on the left only, there is nothing to copy to the left or to delete on the right.
  QCOMPARE(plan.Rows()[0].Choices(),
           (QList<SyncAction>{SyncAction::Skip, SyncAction::CopyToRight, SyncAction::DeleteLeft}));
  QVERIFY(!plan.SetAction(0, SyncAction::CopyToLeft));  // nothing on the right to copy
  // The plan has one row, so row 1 does not exist and is refused.
  QVERIFY(!plan.SetAction(1, SyncAction::Skip));
  // The two refused calls left the action that the comparison had chosen.
  QCOMPARE(plan.Rows()[0].action, SyncAction::CopyToRight);
  QVERIFY(plan.SetAction(0, SyncAction::Skip));
  QVERIFY(plan.Count().Nothing());
  QVERIFY(plan.Request().sources.isEmpty());
  QVERIFY(plan.SetAction(0, SyncAction::DeleteLeft));
  // Deleting needs no source, only the full path of the item on its own side.
  QCOMPARE(plan.Request().syncTrash, QList<QByteArray>{QFile::encodeName(a.filePath("left.txt"))});
}

void TestFolderCompare::linkedSteps_data() {
  QTest::addColumn<QByteArray>("from");
  QTest::addColumn<QByteArray>("to");
  QTest::addColumn<QByteArray>("other");
  QTest::addColumn<QByteArray>("expected");  // empty: the other pane stays
  QTest::newRow("into a sub-folder")
      << QByteArray("/a") << QByteArray("/a/sub") << QByteArray("/b") << QByteArray("/b/sub");
  QTest::newRow("two levels at once")
      << QByteArray("/a") << QByteArray("/a/x/y") << QByteArray("/b") << QByteArray("/b/x/y");
  // The root already ends in a slash, so the step must come out as "usr" with no letter lost and
  // no slash doubled.
  QTest::newRow("from the root") << QByteArray("/") << QByteArray("/usr") << QByteArray("/srv")
                                 << QByteArray("/srv/usr");
  // A step up drops the other path's last part whatever its name; it need not be called "sub".
  QTest::newRow("up") << QByteArray("/a/sub") << QByteArray("/a") << QByteArray("/b/other")
                      << QByteArray("/b");
  QTest::newRow("up two") << QByteArray("/a/x/y") << QByteArray("/a") << QByteArray("/b/c/d")
                          << QByteArray("/b");
  QTest::newRow("up to the root") << QByteArray("/a") << QByteArray("/") << QByteArray("/b")
                                  << QByteArray("/");
  // From /a/b to the root is two steps up, but /c has only one: the rest is dropped and the pane
  // stops at the root.
  QTest::newRow("up past the other's root")
      << QByteArray("/a/b") << QByteArray("/") << QByteArray("/c") << QByteArray("/");
  // The other pane is at the root already, so there is no step left to take and it stays.
  QTest::newRow("up at the other's root")
      << QByteArray("/a") << QByteArray("/") << QByteArray("/") << QByteArray();
  // /a/y is neither below nor above /a/x, so the other pane does not follow.
  QTest::newRow("a sibling: no step")
      << QByteArray("/a/x") << QByteArray("/a/y") << QByteArray("/b/x") << QByteArray();
  // "/ab" starts with the text "/a" but is not below that folder: the part that matches must end
  // at a slash.
  QTest::newRow("a name that only starts alike")
      << QByteArray("/a") << QByteArray("/ab") << QByteArray("/b") << QByteArray();
}

void TestFolderCompare::linkedSteps() {
  QFETCH(QByteArray, from);
  QFETCH(QByteArray, to);
  QFETCH(QByteArray, other);
  QFETCH(QByteArray, expected);
  QCOMPARE(LinkedTarget(other, LinkedStepOf(from, to)), expected);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestFolderCompare)
#include "tst_foldercompare.moc"
