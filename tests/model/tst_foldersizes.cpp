// Folder sizes: what a tree adds up to (hard links once, links not
// followed, other disks left out), a walk cancelled on the way, and the
// pane's table of sizes, which forgets what changed and stops when the
// pane shows another folder.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <atomic>

#include "Gate.h"
#include "TestTree.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileSystem.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/FolderSizes.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/model/TreeSize.h"

namespace {

// The real disk, except that the folders named `otherDisk` (and what is in
// them) report another device, as a mount does.
class OtherDiskFs : public FileSystem {
 public:
  QByteArray otherDisk;  // a base name
  int Lstat(const QByteArray& path, struct stat* st) override {
    const int r = FileSystem::Lstat(path, st);
    if (r == 0 && !otherDisk.isEmpty() &&
        (BaseName(path) == otherDisk || path.contains('/' + otherDisk + '/')))
      st->st_dev += 1;
    return r;
  }
};

// Holds every folder listing until the gate opens; raises a flag when the
// first one waits.
class HeldFs : public FileSystem {
 public:
  Gate gate;
  std::atomic<bool> waiting{false};
  int ListDir(const QByteArray& dir, QList<QByteArray>* names) override {
    waiting = true;
    gate.Wait();
    return FileSystem::ListDir(dir, names);
  }
};

// Raises `cancel` as soon as the walk lists its second folder.
class CancellingFs : public FileSystem {
 public:
  std::atomic<bool>* cancel = nullptr;
  int lists = 0;
  int ListDir(const QByteArray& dir, QList<QByteArray>* names) override {
    if (++lists == 2) cancel->store(true);
    return FileSystem::ListDir(dir, names);
  }
};

// Builds a tree from lines: "d x" folder, "f x SIZE" file, "h x TARGET"
// hard link, "l x TARGET" symbolic link, "m x" a tmpfs mounted there (with
// a file of 5000 bytes in it). False when a mount failed.
bool Build(const TestTree& tree, const QStringList& lines, QByteArrayList* mounts) {
  for (const QString& line : lines) {
    const QList<QByteArray> p = line.toUtf8().split(' ');
    if (p[0] == "d") tree.Dir(p[1]);
    if (p[0] == "f") tree.File(p[1], p[2].toLongLong());
    if (p[0] == "h") ::link(tree.PathOf(p[2]).constData(), tree.PathOf(p[1]).constData());
    if (p[0] == "l") tree.Link(p[2], p[1]);
    if (p[0] == "m") {
      tree.Dir(p[1]);
      const QByteArray at = tree.PathOf(p[1]);
      if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") != 0) return false;
      mounts->append(at);
      tree.File(p[1] + "/big", 5000);
    }
  }
  return true;
}

}  // namespace

class TestFolderSizes : public QObject {
  Q_OBJECT
 private slots:
  void treeAddsUp_data();
  void treeAddsUp();
  void cancelledWalkStops();
  void paneMeasuresFoldersOnRequest();
  void changedNameIsForgotten();
  void leavingTheFolderStopsAndForgets();
};

void TestFolderSizes::treeAddsUp_data() {
  QTest::addColumn<QStringList>("tree");  // under the measured folder "top"
  QTest::addColumn<QByteArray>("otherDisk");
  QTest::addColumn<QList<qint64>>("expected");  // bytes, files, folders, other disks
  QTest::newRow("files and folders")
      << QStringList{"f top/a 10", "d top/sub", "f top/sub/b 20", "d top/sub/empty"} << QByteArray()
      << QList<qint64>{30, 2, 2, 0};
  QTest::newRow("hard links once")
      << QStringList{"f top/a 100", "h top/b top/a", "d top/sub", "h top/sub/c top/a"}
      << QByteArray() << QList<qint64>{100, 1, 1, 0};
  QTest::newRow("hard link to a file outside") << QStringList{"f outside 100", "h top/a outside"}
                                               << QByteArray() << QList<qint64>{100, 1, 0, 0};
  // A link counts as itself: its size is the length of what it names.
  QTest::newRow("link to a folder not followed")
      << QStringList{"d big", "f big/x 9999", "l top/link ../big"} << QByteArray()
      << QList<qint64>{6, 1, 0, 0};
  QTest::newRow("link inside not walked twice")
      << QStringList{"d top/sub", "f top/sub/x 40", "l top/again sub"} << QByteArray()
      << QList<qint64>{43, 2, 1, 0};
  QTest::newRow("another disk (device number)")
      << QStringList{"f top/a 10", "d top/mnt", "f top/mnt/b 5000"} << QByteArray("mnt")
      << QList<qint64>{10, 1, 0, 1};
  QTest::newRow("another disk (tmpfs)")
      << QStringList{"f top/a 10", "m top/mnt"} << QByteArray() << QList<qint64>{10, 1, 0, 1};
}

void TestFolderSizes::treeAddsUp() {
  QFETCH(QStringList, tree);
  QFETCH(QByteArray, otherDisk);
  QFETCH(QList<qint64>, expected);
  TestTree dir;
  dir.Dir("top");
  QByteArrayList mounts;
  const bool built = Build(dir, tree, &mounts);
  const auto unmount = qScopeGuard([&] {
    for (const QByteArray& m : mounts) ::umount2(m.constData(), MNT_DETACH);
  });
  if (!built) QSKIP("tmpfs cannot be mounted here (needs root)");
  OtherDiskFs fs;
  fs.otherDisk = otherDisk;
  const std::atomic<bool> cancel{false};
  const TreeSize size = MeasureTree(fs, dir.PathOf("top"), cancel);
  QVERIFY(size.complete);
  QVERIFY(size.isFolder);
  QCOMPARE((QList<qint64>{size.bytes, size.files, size.folders, size.otherDisks}), expected);
}

void TestFolderSizes::cancelledWalkStops() {
  TestTree dir;
  Build(dir, {"d top", "d top/a", "f top/a/x 10", "d top/b", "f top/b/y 10"}, nullptr);
  std::atomic<bool> cancel{false};
  CancellingFs fs;
  fs.cancel = &cancel;
  const TreeSize size = MeasureTree(fs, dir.PathOf("top"), cancel);
  QVERIFY(!size.complete);
  QVERIFY(size.files < 2);
  QCOMPARE(fs.lists, 2);  // nothing read after the cancel
}

void TestFolderSizes::paneMeasuresFoldersOnRequest() {
  TestTree dir;
  Build(dir, {"d alpha", "f alpha/a 1000", "d beta", "f beta/b 3000", "f file 7"}, nullptr);
  PaneController pane;
  PaneCommands commands(&pane);
  pane.BrowseTo(TNamespace::FromPath(dir.Path()));
  pane.SetActive(true);
  QVERIFY(WaitForLoad(*pane.Model()));
  FolderSizes* sizes = commands.Sizes();
  QSignalSpy finished(sizes, &FolderSizes::finished);

  // Nothing selected: every folder shown, and only folders.
  commands.CalculateSizes();
  QVERIFY(sizes->IsCalculating());
  QVERIFY(finished.wait(10000));
  QVERIFY(!sizes->IsCalculating());
  QVERIFY(sizes->Find("alpha") && sizes->Find("alpha")->done);
  QCOMPARE(sizes->Find("alpha")->size.bytes, 1000);
  QCOMPARE(sizes->Find("beta")->size.bytes, 3000);
  QVERIFY(!sizes->Find("file"));
  const FolderSizes::Total total = sizes->Sum();
  QCOMPARE(total.folders, 2);
  QCOMPARE(total.size.bytes, 4000);
  QCOMPARE(total.size.Items(), 2);

  // Asked again: what is known is not measured again.
  QSignalSpy changed(sizes, &FolderSizes::sizeChanged);
  commands.CalculateSizes();
  QVERIFY(!sizes->IsCalculating());
  QCOMPARE(changed.size(), 0);
}

void TestFolderSizes::changedNameIsForgotten() {
  TestTree dir;
  Build(dir, {"d alpha", "f alpha/a 1000", "d beta"}, nullptr);
  PaneController pane;
  PaneCommands commands(&pane);
  pane.BrowseTo(TNamespace::FromPath(dir.Path()));
  pane.SetActive(true);
  QVERIFY(WaitForLoad(*pane.Model()));
  QSignalSpy finished(commands.Sizes(), &FolderSizes::finished);
  commands.CalculateSizes();
  QVERIFY(finished.wait(10000));
  // The notifier's word that "alpha" changed: its size goes, beta's stays.
  TKernelChangeBatch batch;
  batch.rawFolder = dir.Path();
  batch.names = {"alpha"};
  pane.KernelChangesNotified(batch);
  QVERIFY(!commands.Sizes()->Find("alpha"));
  QVERIFY(commands.Sizes()->Find("beta"));
}

void TestFolderSizes::leavingTheFolderStopsAndForgets() {
  TestTree dir, other;
  Build(dir, {"d alpha", "f alpha/a 1000"}, nullptr);
  PaneController pane;
  PaneCommands commands(&pane);
  pane.BrowseTo(TNamespace::FromPath(dir.Path()));
  pane.SetActive(true);
  QVERIFY(WaitForLoad(*pane.Model()));
  FolderSizes* sizes = commands.Sizes();
  auto fs = std::make_shared<HeldFs>();
  sizes->SetFileSystem(fs);
  QSignalSpy finished(sizes, &FolderSizes::finished);
  QSignalSpy changed(sizes, &FolderSizes::sizeChanged);
  commands.CalculateSizes();
  QTRY_VERIFY(fs->waiting.load());
  QVERIFY(sizes->Find("alpha") && !sizes->Find("alpha")->done);

  pane.BrowseTo(TNamespace::FromPath(other.Path()));
  QCOMPARE(finished.size(), 1);
  QVERIFY(!sizes->IsCalculating());
  QVERIFY(!sizes->Find("alpha"));
  // The walk, let go, finds itself cancelled and reports nothing.
  const qsizetype before = changed.size();
  fs->gate.Open();
  QVERIFY(WaitForJobs(std::chrono::seconds(10)));
  QCoreApplication::processEvents();
  QCOMPARE(changed.size(), before);
  QCOMPARE(finished.size(), 1);
  QVERIFY(!sizes->Find("alpha"));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestFolderSizes)
#include "tst_foldersizes.moc"
