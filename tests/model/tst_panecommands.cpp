// The pane commands without any widget: a pane controller over a temporary
// folder, a user who answers from a list, and the program's queue replaced
// by one of the test's. What the commands do to the disk, what they say,
// and what they ask.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestTree.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/FileSystem.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

// Confirm gives the answer set beforehand and keeps the question, so a test can check both what
// was asked and how often. init() assigns a new TestUser before each data row, which empties the
// list and sets the answer back to no.
class TestUser : public PaneUser {
 public:
  bool answer = false;
  QStringList asked;
  bool Confirm(const QString&, const QString& question) override {
    asked << question;
    return answer;
  }
};

// QFileInfo gives 0 for a file that is not there, so comparing with 10 or 20 proves at once that
// the file exists and that its content was not swapped for another's.
qint64 SizeOf(const QByteArray& path) {
  return QFileInfo(QFile::decodeName(path)).size();
}

// The real disk, but "c.txt" cannot be written or moved: the error comes
// to a queue with no one to ask, which stops the job there.
class FailAtCFs : public FileSystem {
 public:
  int CreateExclusive(const QByteArray& path, mode_t mode) override {
    if (writing_c) return -EIO;
    return FileSystem::CreateExclusive(path, mode);
  }
  // The flag tells only about the source opened last. If two copies overlapped, opening d.txt
  // could clear it before the target of c.txt was created, and the fault would be missed.
  bool ConcurrentUse() const override { return false; }  // faults follow OpenRead
  // An anonymous file has only a folder and no name, so the fault cannot be chosen from the
  // arguments here. It has to come from the source that was opened before.
  int CreateAnonymous(const QByteArray& dir, mode_t mode) override {
    if (writing_c) return -EIO;
    return FileSystem::CreateAnonymous(dir, mode);
  }
  int OpenRead(const QByteArray& path) override {
    // Set anew at each open: c.txt turns the fault on, and the next source with another name turns
    // it off.
    writing_c = BaseName(path) == "c.txt";
    return FileSystem::OpenRead(path);
  }
  // A move within one disk may never open the file, so the flag would not help. The source name is
  // at hand here and decides alone.
  int Rename(const QByteArray& from, const QByteArray& to, bool noReplace) override {
    if (BaseName(from) == "c.txt") return -EIO;
    return FileSystem::Rename(from, to, noReplace);
  }

 private:
  std::atomic<bool> writing_c{false};
};

// One message signal taken apart. The default, empty and no error, stands for nothing said yet.
struct Said {
  QString text;
  bool error = false;
};

}  // namespace

// Each test function and each data row gets its own folder, trash, queue and pane from init(), and
// cleanup() takes them down. A test selects rows, gives a command, then reads the disk, the
// messages in said_ and the questions in user_. Jobs run apart from the command that starts them,
// so a test waits with Finished() before it looks at the disk.
class TestPaneCommands : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void deleteAsksTheUser_data();
  void deleteAsksTheUser();
  void renameKeepsTheRowAndItsSelection();
  void renameRefusals_data();
  void renameRefusals();
  void cutPasteEmptiesTheClipboardOnlyWhenDone();
  void pasteSaysWhatIsNoFile();
  void undoSaysWhatItDoes();
  void undoPastADeleteSaysWhatComesNext();
  void nothingIsMadeWhereThereIsNoFolder();
  void pastedFilesShowWithoutWaitingForTheKernel();
  void stoppedPasteSaysHowFarItGot_data();
  void stoppedPasteSaysHowFarItGot();

 private:
  // True at once if a job has already ended, otherwise after at most ten seconds. The count adds
  // up over the test, so done_ must be cleared between two jobs, or the second wait would return
  // on the first job's signal.
  bool Finished() { return done_->count() > 0 || done_->wait(10000); }
  void Select(const QList<QByteArray>& names);
  Said Last() const;

  std::unique_ptr<TestTree> tree_;
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<FileOperations> ops_;
  std::unique_ptr<QSignalSpy> done_;
  std::unique_ptr<PaneController> pane_;
  std::unique_ptr<PaneCommands> commands_;
  std::unique_ptr<QSignalSpy> said_;
  TestUser user_;
};

// Leaves three rows in the pane: folder, a.txt with 10 bytes and b.txt with 20. The sizes differ
// so that a test can tell the two files apart after a rename, a move or an undo.
void TestPaneCommands::init() {
  tree_ = std::make_unique<TestTree>();
  tree_->File("a.txt", 10);
  tree_->File("b.txt", 20);
  tree_->Dir("folder");
  home_ = std::make_unique<QTemporaryDir>();
  ops_ = std::make_unique<FileOperations>();
  // The trash lies in a temporary folder of its own, so that Trash() and its undo do not touch the
  // trash of whoever runs the tests.
  ops_->SetHomeTrash(QFile::encodeName(home_->filePath(QStringLiteral("Trash"))));
  SetProgramFileOperations(ops_.get());
  done_ = std::make_unique<QSignalSpy>(ops_.get(), &FileOperations::finished);
  pane_ = std::make_unique<PaneController>();
  commands_ = std::make_unique<PaneCommands>(pane_.get());
  // Assigned rather than made anew: the object keeps its address, and only the answers and
  // questions of the previous row go.
  user_ = TestUser();
  commands_->SetUser(&user_);
  said_ = std::make_unique<QSignalSpy>(commands_.get(), &PaneCommands::message);
  pane_->BrowseTo(TNamespace::FromPath(tree_->Path()));
  pane_->SetActive(true);
  // The commands work on rows, so the listing must be in before a test selects any. If this fails,
  // Qt Test does not run the test function.
  QVERIFY(WaitForLoad(*pane_->Model()));
  // The clipboard belongs to the whole process and outlives the objects made here. Files left on
  // it by an earlier test would otherwise still be offered for pasting.
  QGuiApplication::clipboard()->clear();
}

// The reverse of init(): the commands hold a plain pointer to the pane, so they go before it. The
// program's queue is set to null before ops_ is freed, so that the global pointer is never left on
// a dead object.
void TestPaneCommands::cleanup() {
  said_.reset();
  commands_.reset();
  pane_.reset();
  done_.reset();
  SetProgramFileOperations(nullptr);
  ops_.reset();
  home_.reset();
  tree_.reset();
}

// The names must be different and already listed, as the number of selected rows has to equal the
// number of names.
void TestPaneCommands::Select(const QList<QByteArray>& names) {
  QList<TNamespace> items;
  for (const QByteArray& n : names) items << TNamespace::FromPath(tree_->PathOf(n));
  pane_->SelectItems(items);
  QCOMPARE(pane_->SelectedCount(), int(names.size()));
}

// Reads the newest message only. With none yet it returns an empty Said, so it can be polled
// before anything was said.
Said TestPaneCommands::Last() const {
  if (said_->isEmpty()) return {};
  return {said_->last().at(0).toString(), said_->last().at(1).toBool()};
}

void TestPaneCommands::deleteAsksTheUser_data() {
  QTest::addColumn<bool>("user");
  QTest::addColumn<bool>("answer");
  QTest::newRow("no") << true << false;
  QTest::newRow("yes") << true << true;
  // The answer is yes here, but no user is set to give it: a missing user must count as a refusal.
  QTest::newRow("no one to ask: not deleted") << false << true;
}

void TestPaneCommands::deleteAsksTheUser() {
  QFETCH(bool, user);
  QFETCH(bool, answer);
  if (!user) commands_->SetUser(nullptr);
  user_.answer = answer;
  Select({"a.txt", "b.txt"});
  commands_->Delete();
  // The whole list is compared, so two files must give exactly one question, and no user must give
  // none.
  QCOMPARE(user_.asked,
           user ? QStringList{"Delete 2 items for good? They cannot be undone."} : QStringList{});
  const bool deleted = user && answer;
  // Waits only where a job is expected. After a refusal there would be no signal, and the wait
  // would run its full ten seconds.
  if (deleted) QVERIFY(Finished());
  QCOMPARE(ops_->Pending(), 0);
  QCOMPARE(tree_->Exists("a.txt"), !deleted);
  QCOMPARE(tree_->Exists("b.txt"), !deleted);
}

void TestPaneCommands::renameKeepsTheRowAndItsSelection() {
  Select({"a.txt"});
  FolderModel* model = pane_->Model();
  // A persistent index follows its row through moves and becomes invalid if the row is removed. A
  // rename done as a removal and an insertion would therefore fail below.
  const QPersistentModelIndex row = model->IndexOfName("a.txt");
  QSignalSpy renamed(model, &FolderModel::renamed);
  QVERIFY(commands_->Rename(row, QStringLiteral("z.txt")));
  QVERIFY(renamed.wait(10000));
  QVERIFY(tree_->Exists("z.txt"));
  QVERIFY(!tree_->Exists("a.txt"));
  // The same row, with the new name, in its place by name (once a listing
  // that may be running is in), still selected.
  QVERIFY(row.isValid());
  QCOMPARE(row.data().toString(), QStringLiteral("z.txt"));
  // Of folder, b.txt and z.txt the new name sorts last, so the row ends at index 2 of 3.
  QTRY_COMPARE(row.row(), model->rowCount() - 1);
  QVERIFY(pane_->Selection()->isSelected(row));
  QCOMPARE(ops_->UndoHistory().UndoText(), QStringLiteral("Undo Rename of “a.txt”"));
}

void TestPaneCommands::renameRefusals_data() {
  QTest::addColumn<QString>("newName");
  QTest::addColumn<QString>("message");
  QTest::newRow("empty") << ""
                         << "“a.txt” was not renamed. A name cannot be empty.";
  QTest::newRow("a slash") << "x/y"
                           << "“a.txt” was not renamed. A name cannot contain “/”.";
  QTest::newRow("taken") << "b.txt"
                         << "“a.txt” was not renamed: an item named “b.txt” already exists.";
}

void TestPaneCommands::renameRefusals() {
  QFETCH(QString, newName);
  QFETCH(QString, message);
  commands_->Rename(pane_->Model()->IndexOfName("a.txt"), newName);
  // Polled, since the refusal need not have been said by the time Rename returns.
  QTRY_COMPARE(Last().text, message);
  QVERIFY(Last().error);
  // Neither file may have changed. Had the rename to the taken name gone through, b.txt would now
  // have 10 bytes instead of 20.
  QCOMPARE(SizeOf(tree_->PathOf("a.txt")), 10);
  QCOMPARE(SizeOf(tree_->PathOf("b.txt")), 20);
}

void TestPaneCommands::cutPasteEmptiesTheClipboardOnlyWhenDone() {
  QTemporaryDir other;
  Select({"a.txt"});
  commands_->CopyToClipboard(true);
  QVERIFY(PaneCommands::ClipboardHasFiles());
  // A second pane with its own commands, as in another window. Only the clipboard and the
  // program's queue link it to the first, so the cut must be known from the clipboard.
  PaneController there;
  PaneCommands thereCommands(&there);
  there.BrowseTo(TNamespace::FromPath(QFile::encodeName(other.path())));
  there.SetActive(true);
  QVERIFY(WaitForLoad(*there.Model()));
  QVERIFY(thereCommands.Paste());
  QVERIFY(Finished());
  QVERIFY(QFile::exists(other.filePath(QStringLiteral("a.txt"))));
  QVERIFY(!tree_->Exists("a.txt"));
  // Moved: pasting it again would find nothing.
  QTRY_VERIFY(!PaneCommands::ClipboardHasFiles());
}

void TestPaneCommands::pasteSaysWhatIsNoFile() {
  QTemporaryDir other;
  // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kUriListMime), PathToFileUrl(QFile::encodeName(other.path())) +
                                                       "\r\nhttps://example.com/page\r\n");
  data->setData(QString::fromLatin1(kKdeCutSelectionMime), "0");
  QGuiApplication::clipboard()->setMimeData(data);
  QVERIFY(commands_->Paste());
  QCOMPARE(Last().text, QStringLiteral("“https://example.com/page” on the clipboard is not a file "
                                       "on this computer and was left out."));
  // A notice, not an error: the web address is left out, but the folder listed beside it is still
  // pasted.
  QVERIFY(!Last().error);
  QVERIFY(Finished());
  QVERIFY(tree_->Exists(QFile::encodeName(QFileInfo(other.path()).fileName())));
}

void TestPaneCommands::undoSaysWhatItDoes() {
  commands_->Undo();
  QCOMPARE(Last().text, QStringLiteral("There is nothing to undo."));
  Select({"b.txt"});
  commands_->Trash();
  QVERIFY(Finished());
  // Forgets the trash job, so that the next Finished() waits for the undo.
  done_->clear();
  QVERIFY(commands_->CanUndo());
  QCOMPARE(commands_->UndoText(), QStringLiteral("Undo Move to Trash of “b.txt”"));
  commands_->Undo();
  // Checked before the wait: the command says what it will undo when it starts, not when the job
  // is done.
  QCOMPARE(Last().text, QStringLiteral("Undo Move to Trash of “b.txt”"));
  QVERIFY(!Last().error);
  QVERIFY(Finished());
  QCOMPARE(SizeOf(tree_->PathOf("b.txt")), 20);
  QCOMPARE(commands_->RedoText(), QStringLiteral("Redo Move to Trash of “b.txt”"));
}

void TestPaneCommands::undoPastADeleteSaysWhatComesNext() {
  Select({"b.txt"});
  commands_->Trash();
  QVERIFY(Finished());
  done_->clear();
  user_.answer = true;
  Select({"a.txt"});
  commands_->Delete();
  QVERIFY(Finished());
  done_->clear();
  commands_->Undo();
  QCOMPARE(Last().text, QStringLiteral("“a.txt” was deleted for good: that cannot be undone. "
                                       "Ctrl+Z again: Undo Move to Trash of “b.txt”."));
  // The first undo must start no job at all, only speak.
  QCOMPARE(ops_->Pending(), 0);
  QVERIFY(!tree_->Exists("b.txt"));  // still in the trash
  commands_->Undo();
  QVERIFY(Finished());
  QVERIFY(tree_->Exists("b.txt"));
}

void TestPaneCommands::nothingIsMadeWhereThereIsNoFolder() {
  pane_->BrowseTo(TNamespace::Computer());
  QVERIFY(WaitForLoad(*pane_->Model()));
  NewItemDetails item;
  item.name = "New Folder";
  // Zero in place of a job number: nothing was queued.
  QCOMPARE(commands_->NewItem(item), quint64(0));
  QCOMPARE(Last().text,
           QStringLiteral("Nothing can be created in “Computer”: it is not a folder on disk."));
  QVERIFY(!commands_->Paste());
  QCOMPARE(ops_->Pending(), 0);
}

// The writer says what it made: the pane shows it then, long before the
// kernel's report would come after a quiet interval.
void TestPaneCommands::pastedFilesShowWithoutWaitingForTheKernel() {
  // exchange() hands back the old interval, which the last line restores, since the variable is
  // shared by the whole process.
  const int quiet = VirtualShellNotifyRefreshRate.exchange(600000);
  QTemporaryDir other;
  PaneController there;
  PaneCommands thereCommands(&there);
  there.BrowseTo(TNamespace::FromPath(QFile::encodeName(other.path())));
  there.SetActive(true);
  QVERIFY(WaitForLoad(*there.Model()));
  // The watch must stand before the paste, so that the files arrive in a folder that is already
  // being watched.
  QTRY_VERIFY(ChangeNotifier()->IsWatching(QFile::encodeName(other.path())));
  Select({"a.txt", "b.txt"});
  commands_->CopyToClipboard(false);
  QVERIFY(thereCommands.Paste());
  QVERIFY(Finished());
  QTRY_VERIFY(there.Model()->IndexOfName("a.txt").isValid() &&
              there.Model()->IndexOfName("b.txt").isValid());
  VirtualShellNotifyRefreshRate = quiet;
}

void TestPaneCommands::stoppedPasteSaysHowFarItGot_data() {
  QTest::addColumn<bool>("cut");
  QTest::addColumn<QString>("said");
  // %1 stays open in the expected text and is filled in with the number of files found in the
  // target folder.
  QTest::newRow("copy") << false << "Copy cancelled: %1 of 5 items copied. Ctrl+Z takes it back.";
  QTest::newRow("move") << true << "Move cancelled: %1 of 5 items moved. Ctrl+Z takes it back.";
}

void TestPaneCommands::stoppedPasteSaysHowFarItGot() {
  QFETCH(bool, cut);
  QFETCH(QString, said);
  for (const char* name : {"c.txt", "d.txt", "e.txt"}) tree_->File(name, 5);
  pane_->Refresh();
  // A queue of its own over the failing disk. done_ listens to the queue from init(), so this one
  // needs its own spy, and it must be the program's queue before Paste() is called.
  FileOperations ops(std::make_shared<FailAtCFs>());
  SetProgramFileOperations(&ops);
  QSignalSpy finished(&ops, &FileOperations::finished);
  // The folder, the two files from init() and the three made above. Selecting earlier could miss
  // rows not listed yet.
  QTRY_COMPARE(pane_->Model()->rowCount(), 6);
  Select({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
  commands_->CopyToClipboard(cut);
  QTemporaryDir other;
  PaneController there;
  PaneCommands thereCommands(&there);
  QSignalSpy thereSaid(&thereCommands, &PaneCommands::message);
  there.BrowseTo(TNamespace::FromPath(QFile::encodeName(other.path())));
  there.SetActive(true);
  QVERIFY(WaitForLoad(*there.Model()));
  QVERIFY(thereCommands.Paste());
  QVERIFY(finished.wait(10000));
  // Counted on the disk rather than fixed, so the test does not depend on how many files were done
  // before the stop. With a.txt and b.txt there, the copy must say “2 of 5 items copied”.
  const int copied = int(QDir(other.path()).entryList(QDir::Files).size());
  QVERIFY(copied < 5);
  QVERIFY(!thereSaid.isEmpty());
  QCOMPARE(thereSaid.last().at(0).toString(), said.arg(copied));
  // Undo is there for the part done.
  QVERIFY(ops.UndoHistory().CanUndo() || copied == 0);
  // The local queue dies at the end of this function, so the program is pointed back at the one
  // from init() first.
  SetProgramFileOperations(ops_.get());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestPaneCommands)
#include "tst_panecommands.moc"
