// The history of file operations through the queue: undo says what it does,
// acts only on items as they were left, never crosses a delete without a
// word, redo does it again; and new items wait their turn behind what runs.
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "FileOpsFixture.h"
#include "Gate.h"
#include "platform/shell/fileops/FileOperations.h"

namespace {

// Only the directory path is encoded; rel is joined on as raw bytes. With an empty rel the result
// is the directory itself, with no slash at its end.
QByteArray P(const QTemporaryDir& dir, const QByteArray& rel = {}) {
  return rel.isEmpty() ? QFile::encodeName(dir.path()) : QFile::encodeName(dir.path()) + '/' + rel;
}

// Puts both ways a result can report a failure into one text for QVERIFY2, since an operation may
// be refused as a whole or collect errors item by item.
QString Why(const FileOpResult& r) {
  return r.refused + r.errors.join(u'\n');
}

// Holds the first file copied at its first bytes until the gate opens, and
// records whether anything else was made while it was held.
class HeldFs : public TFaultyFs {
 public:
  // The test opens this; until then the copy stands inside onData, which is why the queue can be
  // looked at in mid-operation.
  Gate release;
  // Both are atomic because the held copy sets them while the test goes on and reads them.
  // madeWhileHeld is never reset, so a single folder made too early still shows at the end.
  std::atomic<bool> holding{false}, madeWhileHeld{false};
  HeldFs() {
    onData = [this](qint64) {
      // exchange returns the old value: the call that turns false into true is the one that waits,
      // and a call arriving while it waits returns at once.
      if (holding.exchange(true)) return;
      release.Wait();
      // Cleared only after the wait, so a folder made once the copy has been let go is not taken
      // for an early one.
      holding = false;
    };
  }
  // Notes the call and still makes the folder, so a wrong order ends in a failed check in the test
  // and not in a failed operation.
  int Mkdir(const QByteArray& path, mode_t mode) override {
    if (holding) madeWhileHeld = true;
    return FileSystem::Mkdir(path, mode);
  }
};

}  // namespace

class TestHistory : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and each data row, so no run sees what an earlier
  // one put in the trash.
  void init();
  void newFolderWaitsItsTurnAndUndoRemovesIt();
  void undoAfterDeleteSaysSoAndTouchesNothing();
  void changedItemsAreNotUndone_data();
  void changedItemsAreNotUndone();
  void moveBackNeedsAFreePlace();
  void redoDoesItAgain_data();
  void redoDoesItAgain();

 private:
  std::unique_ptr<QTemporaryDir> trashHome_;
};

void TestHistory::init() {
  // The assignment destroys the previous QTemporaryDir, which removes its folder from the disk.
  trashHome_ = std::make_unique<QTemporaryDir>();
}

void TestHistory::newFolderWaitsItsTurnAndUndoRemovesIt() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "big.bin"), QByteArray(4 << 20, 'b'));
  auto fs = std::make_shared<HeldFs>();
  FileOperations ops(fs);
  ops.SetHomeTrash(P(*trashHome_, "Trash"));
  // Connected before the first operation is queued, so neither finish can be missed and the order
  // of the two is kept.
  QSignalSpy finished(&ops, &FileOperations::finished);
  const quint64 paste = ops.Copy({P(src, "big.bin")}, P(dst));
  // The copy has to be inside its first write before the folder is asked for; otherwise the folder
  // would not be waiting behind a running operation.
  QTRY_VERIFY(fs->holding.load());
  const quint64 made = ops.NewFolder(P(dst), "New Folder");
  // Pending counts the running operation too: the held copy and the waiting new folder make 2.
  QCOMPARE(ops.Pending(), 2);
  QVERIFY(!Exists(P(dst, "New Folder")));
  fs->release.Open();
  QTRY_COMPARE(finished.size(), 2);
  // The first argument of finished is the operation's id, so these two lines check that the copy
  // ended before the folder was made.
  QCOMPARE(finished[0][0].toULongLong(), paste);
  QCOMPARE(finished[1][0].toULongLong(), made);
  QVERIFY(!fs->madeWhileHeld.load());
  QVERIFY(Exists(P(dst, "New Folder")));

  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo New Folder “New Folder”"));
  // Undo returns at once with the text of the step and the id of the operation it queued; the
  // outcome is known only after awaiting that id.
  const FileOperations::HistoryStep step = ops.Undo();
  QCOMPARE(step.text, QStringLiteral("Undo New Folder “New Folder”"));
  const FileOpResult undone = Await(ops, step.id);
  QVERIFY2(undone.Ok(), qPrintable(Why(undone)));
  QVERIFY(!Exists(P(dst, "New Folder")));
  QVERIFY(Exists(P(*trashHome_, "Trash/files/New Folder")));  // in the trash, not gone
  // The earlier copy stays, as one undo takes back one step, the newest.
  QVERIFY(Exists(P(dst, "big.bin")));
}

// Tried as a new user would: a "Keep Both" copy, a Shift+Del of another
// file, then Ctrl+Z.
void TestHistory::undoAfterDeleteSaysSoAndTouchesNothing() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "new");
  WriteFile(P(dst, "a.txt"), "old");
  WriteFile(P(dst, "b.txt"), "doomed");
  FileOperations ops;
  ops.SetHomeTrash(P(*trashHome_, "Trash"));
  // The name a.txt is taken in dst, so the KeepBoth answer puts the copy beside it as "a (2).txt"
  // and leaves the old file alone.
  QVERIFY(Await(ops, ops.Copy({P(src, "a.txt")}, P(dst)), FileOpAnswer::KeepBoth).Ok());
  QCOMPARE(Names(P(dst)), (QByteArrayList{"a (2).txt", "a.txt", "b.txt"}));
  QVERIFY(Await(ops, ops.Delete({P(dst, "b.txt")})).Ok());

  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo Delete of “b.txt”"));
  // Made after the copy and the delete, so it counts only what Undo itself starts.
  QSignalSpy started(&ops, &FileOperations::started);
  FileOperations::HistoryStep step = ops.Undo();
  // Id 0 means no operation was queued. The step is used up all the same: the next undo text is
  // already that of the copy.
  QCOMPARE(step.id, quint64(0));
  QCOMPARE(step.text, QStringLiteral("“b.txt” was deleted for good: that cannot be undone."));
  QVERIFY(started.isEmpty());
  QCOMPARE(Names(P(dst)), (QByteArrayList{"a (2).txt", "a.txt"}));

  // The next Ctrl+Z says what it takes back, and takes back only that.
  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo Copy of “a (2).txt”"));
  step = ops.Undo();
  QCOMPARE(step.text, QStringLiteral("Undo Copy of “a (2).txt”"));
  const FileOpResult undone = Await(ops, step.id);
  QVERIFY2(undone.Ok(), qPrintable(Why(undone)));
  QCOMPARE(Names(P(dst)), QByteArrayList{"a.txt"});
  QCOMPARE(ReadFile(P(dst, "a.txt")), "old");
  QVERIFY(!ops.UndoHistory().CanUndo());
}

// The message column is the whole refusal. An edit deep inside a copied folder is reported under
// the item that was copied, so tree/in.txt shows up as “tree”.
void TestHistory::changedItemsAreNotUndone_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("message");
  QTest::newRow("the copy was edited")
      << "edit"
      << "Nothing was undone: “a.txt” has changed since Copy of 2 items.";
  QTest::newRow("the copy was replaced by another file")
      << "replace"
      << "Nothing was undone: “a.txt” has changed since Copy of 2 items.";
  QTest::newRow("a file in the copied folder was edited")
      << "deep"
      << "Nothing was undone: “tree” has changed since Copy of 2 items.";
  QTest::newRow("the copy is gone")
      << "remove"
      << "Nothing was undone: “a.txt” is no longer where Copy of 2 items left it.";
}

void TestHistory::changedItemsAreNotUndone() {
  QFETCH(QString, change);
  QFETCH(QString, message);
  QTemporaryDir src, dst;
  MakeTree(P(src), {"f a.txt 0644 alpha", "d tree", "f tree/in.txt 0644 inner"});
  FileOperations ops;
  ops.SetHomeTrash(P(*trashHome_, "Trash"));
  // Two items in one operation and only one of them changed below: the refusal must hold for both,
  // not just for the changed one.
  QVERIFY(Await(ops, ops.Copy({P(src, "a.txt"), P(src, "tree")}, P(dst))).Ok());
  if (change == "edit") {
    WriteFile(P(dst, "a.txt"), "alpha, and the user's own line");
  } else if (change == "replace") {
    // Unlinking first makes the next write create a new file, where the "edit" row writes into the
    // copied one.
    QCOMPARE(::unlink(P(dst, "a.txt").constData()), 0);
    WriteFile(P(dst, "a.txt"), "other");
  } else if (change == "deep") {
    WriteFile(P(dst, "tree/in.txt"), "inner, edited");
  } else {
    QCOMPARE(::unlink(P(dst, "a.txt").constData()), 0);
  }
  // Taken after the change and before the undo, so the later comparison shows only what the undo
  // did.
  const auto before = Snapshot(P(dst));
  const FileOperations::HistoryStep step = ops.Undo();
  // Unlike after a delete, Undo does queue an operation here; the change is found when that runs
  // and comes back in its result.
  QCOMPARE(step.text, QStringLiteral("Undo Copy of 2 items"));
  const FileOpResult undone = Await(ops, step.id);
  QCOMPARE(undone.refused, message);
  QCOMPARE(Snapshot(P(dst)), before);  // nothing moved, nothing trashed
  // The trash may not have been created at all, so a missing files folder counts as empty.
  QVERIFY(!Exists(P(*trashHome_, "Trash/files")) || Names(P(*trashHome_, "Trash/files")).isEmpty());
}

void TestHistory::moveBackNeedsAFreePlace() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "moved");
  FileOperations ops;
  QVERIFY(Await(ops, ops.Move({P(src, "a.txt")}, P(dst))).Ok());
  // Takes the place the moved file would go back to; undoing over it would lose this file's
  // content.
  WriteFile(P(src, "a.txt"), "a new file in its old place");
  const FileOpResult undone = Await(ops, ops.Undo().id);
  QCOMPARE(undone.refused,
           QStringLiteral("Nothing was undone: an item named “a.txt” is where Move of “a.txt” "
                          "would put one back."));
  QCOMPARE(ReadFile(P(src, "a.txt")), "a new file in its old place");
  QCOMPARE(ReadFile(P(dst, "a.txt")), "moved");
}

void TestHistory::redoDoesItAgain_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("copy") << int(FileOpKind::Copy);
  QTest::newRow("move") << int(FileOpKind::Move);
  QTest::newRow("rename") << int(FileOpKind::Rename);
  QTest::newRow("trash") << int(FileOpKind::Trash);
  QTest::newRow("new folder") << int(FileOpKind::NewItem);
}

void TestHistory::redoDoesItAgain() {
  QFETCH(int, kind);
  QTemporaryDir src, dst;
  MakeTree(P(src), {"f a.txt 0644 alpha", "d tree", "f tree/in.txt 0644 inner"});
  FileOperations ops;
  ops.SetHomeTrash(P(*trashHome_, "Trash"));
  quint64 id = 0;
  switch (FileOpKind(kind)) {
    case FileOpKind::Copy:
      id = ops.Copy({P(src, "a.txt"), P(src, "tree")}, P(dst));
      break;
    case FileOpKind::Move:
      id = ops.Move({P(src, "a.txt"), P(src, "tree")}, P(dst));
      break;
    case FileOpKind::Rename:
      id = ops.Rename(P(src, "a.txt"), "b.txt");
      break;
    case FileOpKind::Trash:
      id = ops.Trash({P(src, "a.txt"), P(src, "tree")});
      break;
    default:
      id = ops.NewFolder(P(dst), "New Folder");
      break;
  }
  QVERIFY(Await(ops, id).Ok());
  // The state a redo has to reach again, on both sides.
  const auto srcDone = Snapshot(P(src)), dstDone = Snapshot(P(dst));
  QVERIFY(!ops.UndoHistory().CanRedo());
  // Cuts five characters: "Undo Copy of 2 items" becomes "Copy of 2 items", the part the redo text
  // must share.
  const QString label = ops.UndoHistory().UndoText().mid(5);  // without "Undo "

  const FileOpResult undone = Await(ops, ops.Undo().id);
  QVERIFY2(undone.Ok(), qPrintable(Why(undone)));
  // Either side may be the one that changes: a copy shows only in dst, a rename only in src, a
  // move in both.
  QVERIFY(Snapshot(P(src)) != srcDone || Snapshot(P(dst)) != dstDone);
  QCOMPARE(ops.UndoHistory().RedoText(), QStringLiteral("Redo ") + label);

  const FileOperations::HistoryStep redo = ops.Redo();
  QCOMPARE(redo.text, QStringLiteral("Redo ") + label);
  const FileOpResult redone = Await(ops, redo.id);
  QVERIFY2(redone.Ok(), qPrintable(Why(redone)));
  QCOMPARE(Snapshot(P(src)), srcDone);
  QCOMPARE(Snapshot(P(dst)), dstDone);
  // And it can be undone again; a new operation then ends what could be redone.
  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo ") + label);
  // Undone once more so that there is something to redo; without it the last check would pass even
  // if a new operation cleared nothing.
  QVERIFY(Await(ops, ops.Undo().id).Ok());
  QVERIFY(ops.UndoHistory().CanRedo());
  QVERIFY(Await(ops, ops.NewFolder(P(dst), "Other")).Ok());
  QVERIFY(!ops.UndoHistory().CanRedo());
  QCOMPARE(ops.Redo().text, QStringLiteral("There is nothing to redo."));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestHistory)
#include "tst_history.moc"
