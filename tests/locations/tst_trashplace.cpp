// The trash as a place a pane shows, through GVfs on a private session:
// items trashed by Hexapane and by `gio trash` alike, their original
// location and deletion date, restore byte for byte (asking when the name
// is taken), delete for good and Empty Trash, and the pane following the
// trash as it changes.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "GvfsSession.h"
#include "LocationWaits.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {

// Trashes files, shows the trash in a pane and runs the pane's commands on it, checking the
// outcome in the rows and on disk. AnsweringUser replies to each confirmation with a preset answer
// and keeps the question's text. One GvfsSession serves the whole run, while init() gives each
// case new files, operations, pane and commands, and cleanup() takes the objects down. Operations
// and listings end after the call that starts them has returned, so the cases wait for a signal or
// a row before they look.
class AnsweringUser : public PaneUser {
 public:
  bool answer = true;
  QStringList asked;
  bool Confirm(const QString&, const QString& question) override {
    asked << question;
    return answer;
  }
};

}  // namespace

// One object runs all the cases, so its fields outlast each of them: session_ is made once, and
// init() sets the others anew.
class TestTrashPlace : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void listsWhatHexapaneAndOthersTrashed();
  void restorePutsBackByteForByte();
  void restoreAsksWhenTheNameIsTaken();
  void deleteFromTheTrashIsForGood();
  void emptyTrashRemovesFilesAndInfo();
  void followsTheTrashAsItChanges();

 private:
  QByteArray Work(const QByteArray& name) const { return work_ + '/' + name; }
  bool Run(quint64 id);
  void ShowTrash();
  int RowOf(const QString& shown) const;
  void SelectShown(const QStringList& names);

  std::unique_ptr<GvfsSession> session_;
  QByteArray work_;
  std::unique_ptr<FileOperations> ops_;
  std::unique_ptr<PaneController> pane_;
  std::unique_ptr<PaneCommands> commands_;
  AnsweringUser user_;
};

void TestTrashPlace::initTestCase() {
  session_ = std::make_unique<GvfsSession>();
  // A skip in initTestCase() skips every case, so the slots below can count on a working session.
  if (!session_->Problem().isEmpty()) QSKIP(qPrintable(session_->Problem()));
}

void TestTrashPlace::init() {
  // The work folder lies under the session's home, so that what is trashed from it lands in the
  // home trash the cases look into. It is removed first because a case may leave a newer a.txt or
  // a restored copy behind.
  work_ = session_->Home() + "/work";
  QDir(QFile::decodeName(work_)).removeRecursively();
  QDir().mkpath(QFile::decodeName(work_));
  // A trash of the test's own, emptied between the cases (GVfs follows it).
  QDir(QFile::decodeName(session_->HomeTrash())).removeRecursively();
  WriteFile(Work("a.txt"), "alpha\n");
  WriteFile(Work("b c.txt"), QByteArray(70000, 'b'));
  QDir().mkpath(QFile::decodeName(Work("folder/inner")));
  // The length is given because the first byte is NUL: without it the array would end there and be
  // empty. Three escaped bytes and "deep" make 7.
  WriteFile(Work("folder/inner/deep.bin"), QByteArray("\0\1\2deep", 7));
  ops_ = std::make_unique<FileOperations>();
  ops_->SetHomeTrash(session_->HomeTrash());
  SetProgramFileOperations(ops_.get());
  pane_ = std::make_unique<PaneController>();
  commands_ = std::make_unique<PaneCommands>(pane_.get());
  // A new user forgets the questions of the case before and answers yes again. commands_ is given
  // its address, so user_ has to outlive commands_.
  user_ = AnsweringUser();
  commands_->SetUser(&user_);
}

void TestTrashPlace::cleanup() {
  // Taken down in the reverse order of init(): commands_ was given a raw pointer to the pane and
  // goes before it, and the program's pointer is cleared before the operations it names are
  // destroyed.
  commands_.reset();
  pane_.reset();
  SetProgramFileOperations(nullptr);
  ops_.reset();
}

// True says only that the operation ended in time, not that it succeeded; a failure shows in what
// the case checks next. An id of 0 counts as not started. The wait is at most 400 turns of 50 ms,
// about 20 seconds, and each turn lets the event loop run.
bool TestTrashPlace::Run(quint64 id) {
  if (id == 0) return false;
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  for (int i = 0; i < 400 && ops_->IsRunning(id); ++i) done.wait(50);
  return !ops_->IsRunning(id);
}

// A failed check here leaves only this helper, and the case goes on with the failure recorded. The
// finished listing may not hold a freshly trashed item yet, so callers wait for its row as well.
void TestTrashPlace::ShowTrash() {
  pane_->BrowseTo(TNamespace::FromUri("trash:///"));
  pane_->SetActive(true);
  QString failure;
  QVERIFY2(WaitForListing(*pane_->Model(), 20000, &failure), qPrintable(failure));
}

// The trash place can also list items from other disks, so a row counts only if it came from the
// work folder. The slash after work_ keeps out a neighbour such as "work2". The result is -1 when
// no row fits, which the cases also use to wait for a row to go.
int TestTrashPlace::RowOf(const QString& shown) const {
  const FolderModel* m = pane_->Model();
  for (int row = 0; row < m->rowCount(); ++row) {
    const QByteArray origin = m->index(row, 0).data(FolderModel::OriginalPathRole).toByteArray();
    if (m->index(row, 0).data().toString() == shown && origin.startsWith(work_ + '/')) return row;
  }
  return -1;
}

void TestTrashPlace::SelectShown(const QStringList& names) {
  QItemSelection selection;
  for (const QString& n : names) {
    const int row = RowOf(n);
    QVERIFY2(row >= 0, qPrintable(n));
    selection.select(pane_->Model()->index(row, 0), pane_->Model()->index(row, 0));
  }
  // The rows are gathered first and selected in one call, since ClearAndSelect for each name would
  // drop the one before. Rows widens each index from column 0 to its whole row.
  pane_->Selection()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestTrashPlace::listsWhatHexapaneAndOthersTrashed() {
  QVERIFY(Run(ops_->Trash({Work("a.txt")})));
  QCOMPARE(session_->Gio({QStringLiteral("trash"), QFile::decodeName(Work("b c.txt"))}), 0);
  ShowTrash();
  QTRY_VERIFY_WITH_TIMEOUT(
      RowOf(QStringLiteral("a.txt")) >= 0 && RowOf(QStringLiteral("b c.txt")) >= 0, 10000);
  const FolderModel* m = pane_->Model();
  QCOMPARE(m->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("Original Location"));
  QCOMPARE(m->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("Date Deleted"));
  for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b c.txt")}) {
    const int row = RowOf(name);
    // The column shows the folder the item came from, while OriginalPathRole, used by RowOf(),
    // holds the item's full path.
    QCOMPARE(m->index(row, 4).data().toString(), QFile::decodeName(work_));
    QVERIFY(!m->index(row, 5).data().toString().isEmpty());
  }
  QCOMPARE(m->index(RowOf(QStringLiteral("b c.txt")), 1).data(FolderModel::SizeRole).toLongLong(),
           70000);
}

void TestTrashPlace::restorePutsBackByteForByte() {
  // Read before trashing, as the originals are gone from the work folder afterwards.
  const QByteArray a = ReadAll(Work("a.txt")), deep = ReadAll(Work("folder/inner/deep.bin"));
  QVERIFY(Run(ops_->Trash({Work("a.txt")})));
  QCOMPARE(session_->Gio({QStringLiteral("trash"), QFile::decodeName(Work("folder"))}), 0);
  ShowTrash();
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("a.txt") >= 0 && RowOf("folder") >= 0, 10000);
  SelectShown({QStringLiteral("a.txt"), QStringLiteral("folder")});
  // The spy is made before the command, so that no signal is missed. Both items are checked after
  // a single finished signal, so they have to be restored by one operation.
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  commands_->RestoreFromTrash();
  QVERIFY(done.wait(20000));
  const auto result = done.last().at(1).value<FileOpResult>();
  QVERIFY2(result.Ok(), qPrintable(result.errors.join(u'\n')));
  QCOMPARE(ReadAll(Work("a.txt")), a);
  QCOMPARE(ReadAll(Work("folder/inner/deep.bin")), deep);
  // The trash place follows: both rows go.
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("a.txt") < 0 && RowOf("folder") < 0, 10000);
}

void TestTrashPlace::restoreAsksWhenTheNameIsTaken() {
  QVERIFY(Run(ops_->Trash({Work("a.txt")})));
  // The new file takes the old path while the first a.txt lies in the trash, which makes the
  // restore run into a conflict.
  WriteFile(Work("a.txt"), "a newer one\n");
  ShowTrash();
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("a.txt") >= 0, 10000);
  SelectShown({QStringLiteral("a.txt")});
  QSignalSpy asked(ops_.get(), &FileOperations::questionAsked);
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  commands_->RestoreFromTrash();
  QVERIFY(asked.wait(20000));
  const auto question = asked.first().at(1).value<FileOpQuestion>();
  QCOMPARE(question.kind, FileOpQuestion::Conflict);
  QCOMPARE(question.target, Work("a.txt"));
  question.Answer(FileOpAnswer::KeepBoth);
  QVERIFY(done.wait(20000));
  const auto result = done.last().at(1).value<FileOpResult>();
  // KeepBoth leaves the newer file under its name and puts the trashed one beside it under
  // another. That name is taken from the result, so the test does not depend on how it is formed.
  QCOMPARE(result.restored.size(), 1);
  QCOMPARE(ReadAll(Work("a.txt")), QByteArray("a newer one\n"));
  QVERIFY(result.restored.first() != Work("a.txt"));
  QCOMPARE(ReadAll(result.restored.first()), QByteArray("alpha\n"));
}

void TestTrashPlace::deleteFromTheTrashIsForGood() {
  QVERIFY(Run(ops_->Trash({Work("a.txt"), Work("folder")})));
  ShowTrash();
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("a.txt") >= 0 && RowOf("folder") >= 0, 10000);
  SelectShown({QStringLiteral("folder")});
  user_.answer = false;
  commands_->Delete();
  QCOMPARE(user_.asked.size(), 1);  // asked, and said no: nothing happens
  // Nothing is pending right after the refusal, so no operation was queued that could still delete
  // later.
  QCOMPARE(ops_->Pending(), 0);
  user_.answer = true;
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  commands_->Delete();
  QVERIFY(done.wait(20000));
  QVERIFY(done.last().at(1).value<FileOpResult>().Ok());
  // A trashed item has two halves, its content in files and its record in info. Both are listed:
  // folder must be gone from each, and a.txt, which was not selected, must be left in each.
  const QDir files(QFile::decodeName(session_->HomeTrash() + "/files"));
  const QDir info(QFile::decodeName(session_->HomeTrash() + "/info"));
  QTRY_COMPARE_WITH_TIMEOUT(files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                            QStringList{QStringLiteral("a.txt")}, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(info.entryList(QDir::Files | QDir::Hidden),
                            QStringList{QStringLiteral("a.txt.trashinfo")}, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("folder") < 0, 10000);
}

void TestTrashPlace::emptyTrashRemovesFilesAndInfo() {
  if (const int foreign = ForeignTrashItems(session_->Home()); foreign != 0)
    QSKIP(qPrintable(QStringLiteral("the trash place lists %1 items of other disks' trash folders "
                                    "on this machine: emptying it would delete them")
                         .arg(foreign)));
  QVERIFY(Run(ops_->Trash({Work("a.txt"), Work("folder")})));
  QCOMPARE(session_->Gio({QStringLiteral("trash"), QFile::decodeName(Work("b c.txt"))}), 0);
  ShowTrash();
  // The count can be exact because the case is skipped when foreign items are listed. The folder
  // counts as one item whatever it holds, so the three are a.txt, folder and b c.txt, and the
  // question below has to name the same number.
  QTRY_COMPARE_WITH_TIMEOUT(pane_->Model()->rowCount(), 3, 10000);
  user_.answer = false;
  commands_->EmptyTrash();
  QCOMPARE(ops_->Pending(), 0);
  QVERIFY(user_.asked.last().contains(QStringLiteral("3 items")));
  user_.answer = true;
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  commands_->EmptyTrash();
  QVERIFY(done.wait(20000));
  QVERIFY(done.last().at(1).value<FileOpResult>().Ok());
  const QDir files(QFile::decodeName(session_->HomeTrash() + "/files"));
  const QDir info(QFile::decodeName(session_->HomeTrash() + "/info"));
  QTRY_VERIFY_WITH_TIMEOUT(
      files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(info.entryList(QDir::Files | QDir::Hidden).isEmpty(), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(pane_->Model()->rowCount(), 0, 10000);
}

void TestTrashPlace::followsTheTrashAsItChanges() {
  ShowTrash();
  // The row is absent at first, so its later appearance must come from the pane following the
  // trash: nothing here browses again or refreshes. The change comes once from gio and once from
  // the program's own operations.
  QCOMPARE(RowOf("b c.txt"), -1);
  QCOMPARE(session_->Gio({QStringLiteral("trash"), QFile::decodeName(Work("b c.txt"))}), 0);
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("b c.txt") >= 0, 10000);
  QVERIFY(Run(ops_->Trash({Work("a.txt")})));
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("a.txt") >= 0, 10000);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestTrashPlace)
#include "tst_trashplace.moc"
