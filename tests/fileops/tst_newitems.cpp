// New items and names through the one writer: what each kind makes, the
// numbering while a name is taken, never overwriting (also on file systems
// without an exclusive rename or hard links), what a failure leaves (nothing,
// not even a temporary), and the one name check and numbering rule.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "FileOpsFixture.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/Names.h"
#include "platform/shell/fileops/UndoStack.h"

namespace {

// rel is appended byte for byte, so a name that is not valid UTF-8 reaches the disk unchanged.
QByteArray P(const QTemporaryDir& dir, const QByteArray& rel = {}) {
  return rel.isEmpty() ? QFile::encodeName(dir.path()) : QFile::encodeName(dir.path()) + '/' + rel;
}

// A new item has no sources, hence the empty list; the folder it goes into is the destination, and
// all else travels in newItem.
FileOpRequest NewItemRequest(const QByteArray& dir, const NewItemDetails& item) {
  FileOpRequest r = MakeRequest(FileOpKind::NewItem, {}, dir);
  r.newItem = item;
  return r;
}

// Another program takes "New Folder" just before we do.
class RacingFs : public FileSystem {
 public:
  int Mkdir(const QByteArray& path, mode_t mode) override {
    // The first call stands for the other program and its result is dropped. The second then meets
    // an existing folder and fails as a lost race does. "/New Folder (2)" does not match the
    // ending, so the next try gets through.
    if (path.endsWith("/New Folder")) FileSystem::Mkdir(path, mode);
    return FileSystem::Mkdir(path, mode);
  }
};

// A file system that renames without replacing only by the fallbacks.
class FallbackFs : public FileSystem {
 public:
  bool hardLinks = true;
  // EINVAL is what Linux answers when a file system does not support a rename that refuses to
  // replace.
  int RenameExclusive(const QByteArray&, const QByteArray&) override { return -EINVAL; }
  int HardLink(const QByteArray& from, const QByteArray& to) override {
    // EPERM is what link gives on a file system without hard links. With hardLinks false, both
    // ways that refuse a taken name by themselves are closed.
    return hardLinks ? FileSystem::HardLink(from, to) : -EPERM;
  }
};

// Refuses what a read-only mount or a locked folder refuses.
class RefusingFs : public FileSystem {
 public:
  // Kept as a positive errno and negated on return, as these calls report a failure as a negative
  // number.
  int error = EROFS;
  int Mkdir(const QByteArray&, mode_t) override { return -error; }
  int CreateExclusive(const QByteArray&, mode_t) override { return -error; }
  int Symlink(const QByteArray&, const QByteArray&) override { return -error; }
};

}  // namespace

// These tests hand a request straight to RunOp, with an answerer in the user's place, so no queue
// or history takes part; the undo test asks UndoStack for the inverse itself.
class TestNewItems : public QObject {
  Q_OBJECT
 private slots:
  void numberedNames_data();
  void numberedNames();
  void nameProblems_data();
  void nameProblems();
  void createItems_data();
  void createItems();
  void neverOverwrites();
  void contentFallbacks_data();
  void contentFallbacks();
  void failuresLeaveNothing_data();
  void failuresLeaveNothing();
  void fullDiskAsksAndLeavesNothing();
  void newItemIsUndoneToTheTrash();
};

// n is the number of the try, not of the copies: 1 gives the name unchanged and 2 is the first to
// get brackets.
void TestNewItems::numberedNames_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<int>("n");
  QTest::addColumn<bool>("isDir");
  QTest::addColumn<QByteArray>("numbered");
  QTest::newRow("first is the name itself")
      << QByteArray("New Folder") << 1 << true << QByteArray("New Folder");
  QTest::newRow("folder") << QByteArray("New Folder") << 2 << true << QByteArray("New Folder (2)");
  // With isDir set no extension is looked for. The same name as a file would be split at its dot.
  QTest::newRow("a folder keeps its dots")
      << QByteArray("v1.2") << 2 << true << QByteArray("v1.2 (2)");
  QTest::newRow("before the extension") << QByteArray("New Text Document.txt") << 3 << false
                                        << QByteArray("New Text Document (3).txt");
  // Adding would give "a (2) (3).txt", and names would grow with each copy of a copy.
  QTest::newRow("a number is replaced, not added to")
      << QByteArray("a (2).txt") << 3 << false << QByteArray("a (3).txt");
  QTest::newRow("brackets that are no number stay")
      << QByteArray("a (draft).txt") << 2 << false << QByteArray("a (draft) (2).txt");
  // The leading dot does not begin an extension here; otherwise the number would land before the
  // dot and the file would no longer be hidden.
  QTest::newRow("a dot file keeps its name")
      << QByteArray(".bashrc") << 2 << false << QByteArray(".bashrc (2)");
  QTest::newRow("a compound extension stays whole")
      << QByteArray("backup.tar.gz") << 2 << false << QByteArray("backup (2).tar.gz");
  // The byte e9 cannot stand alone in UTF-8. The expected value keeps it, so numbering must work
  // on bytes and not go through a decoded string.
  QTest::newRow("a name that is not UTF-8")
      << QByteArray("caf\xe9.txt") << 2 << false << QByteArray("caf\xe9 (2).txt");
}

void TestNewItems::numberedNames() {
  QFETCH(QByteArray, name);
  QFETCH(int, n);
  QFETCH(bool, isDir);
  QFETCH(QByteArray, numbered);
  QCOMPARE(NumberedName(name, n, isDir), numbered);
}

// An empty problem means the name may be used; the text is compared whole.
void TestNewItems::nameProblems_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QString>("problem");
  QTest::newRow("a plain name") << QByteArray("report.txt") << QString();
  QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << QString();
  QTest::newRow("empty") << QByteArray() << "A name cannot be empty.";
  QTest::newRow("a slash") << QByteArray("a/b") << "A name cannot contain “/”.";
  // The length is given because the constructor would otherwise stop at the null and test the
  // plain name "a".
  QTest::newRow("a null character")
      << QByteArray("a\0b", 3) << "A name cannot contain a null character.";
  QTest::newRow("dot") << QByteArray(".") << "“.” is not allowed as a name.";
  QTest::newRow("dot dot") << QByteArray("..") << "“..” is not allowed as a name.";
  // This row and the next mark the edge: 255 bytes pass, 256 do not. The limit counts bytes, so a
  // name with accented letters reaches it with fewer characters.
  QTest::newRow("255 bytes") << QByteArray(255, 'n') << QString();
  QTest::newRow("256 bytes") << QByteArray(256, 'n')
                             << "The name is too long: a name can have at most 255 bytes.";
}

void TestNewItems::nameProblems() {
  QFETCH(QByteArray, name);
  QFETCH(QString, problem);
  QCOMPARE(NameProblem(name), problem);
}

void TestNewItems::createItems_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QByteArray>("name");
  QTest::newRow("folder") << int(NewItemKind::Folder) << QByteArray("New Folder");
  QTest::newRow("empty file") << int(NewItemKind::EmptyFile) << QByteArray("New Text Document.txt");
  QTest::newRow("copy") << int(NewItemKind::CopyOf) << QByteArray("New Text Document.txt");
  QTest::newRow("data") << int(NewItemKind::Data) << QByteArray("New Text Document.txt");
  QTest::newRow("link") << int(NewItemKind::Link) << QByteArray("New Link");
}

void TestNewItems::createItems() {
  QFETCH(int, kind);
  QFETCH(QByteArray, name);
  QTemporaryDir dir, source;
  // 300 * 1024 is 307,200 bytes. The 0600 mode is there to be lost: a copy that took over the
  // template's mode would show it below.
  WriteFile(P(source, "t"), QByteArray(300 * 1024, 'z'), 0600);  // more than one chunk
  NewItemDetails item;
  // All the details are filled in for every row, so a kind that used another kind's field would be
  // noticed.
  item.kind = NewItemKind(kind);
  item.name = name;
  item.templatePath = P(source, "t");
  item.data = "data bytes";
  item.linkTarget = "../somewhere";
  const bool isDir = item.kind == NewItemKind::Folder;
  // The mask can only be read by setting it, so it is set to 0 and put back at once, before
  // anything is created.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  TTestAnswerer answerer;
  // The same request three times: the first takes the name itself, the next two must find " (2)"
  // and " (3)" on their own.
  for (int n = 1; n <= 3; ++n) {
    const FileOpResult result = RunOp(NewItemRequest(P(dir), item), answerer);
    QVERIFY2(result.Ok(), qPrintable(result.refused + result.errors.join(u'\n')));
    const QByteArray expected = P(dir, NumberedName(name, n, isDir));
    QCOMPARE(result.created, QList<QByteArray>{expected});
    QCOMPARE(result.stamps.size(), 1);
    struct stat st;
    // lstat and not stat, because the link points to "../somewhere", which need not exist;
    // following it would fail.
    QCOMPARE(::lstat(expected.constData(), &st), 0);
    switch (item.kind) {
      case NewItemKind::Folder:
        QVERIFY(S_ISDIR(st.st_mode));
        break;
      case NewItemKind::EmptyFile:
        QCOMPARE(st.st_size, 0);
        break;
      case NewItemKind::CopyOf:
        QCOMPARE(ReadFile(expected), QByteArray(300 * 1024, 'z'));
        // A new file's mode, not the template's.
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
        break;
      case NewItemKind::Data:
        QCOMPARE(ReadFile(expected), QByteArray("data bytes"));
        break;
      case NewItemKind::Link: {
        QByteArray target;
        QCOMPARE(RealFileSystem()->Readlink(expected, &target), 0);
        // The target is stored as given; a relative one is not made absolute.
        QCOMPARE(target, item.linkTarget);
        break;
      }
    }
  }
  // Exactly three names, so no temporary is left beside the items.
  QCOMPARE(Names(P(dir)).size(), 3);
  QVERIFY(answerer.Asked().isEmpty());
}

void TestNewItems::neverOverwrites() {
  QTemporaryDir dir;
  NewItemDetails item;
  // The kind stays at its default, which makes a folder, so the race in RacingFs::Mkdir is the one
  // that is run.
  item.name = "New Folder";
  TTestAnswerer answerer;
  const FileOpResult result =
      RunOp(NewItemRequest(P(dir), item), answerer, std::make_shared<RacingFs>());
  QVERIFY(result.Ok());
  // Only our own folder is reported. The one the other program made is not in created, so an undo
  // would not take it away.
  QCOMPARE(result.created, QList<QByteArray>{P(dir, "New Folder (2)")});
}

void TestNewItems::contentFallbacks_data() {
  QTest::addColumn<bool>("hardLinks");
  QTest::newRow("no exclusive rename: a hard link") << true;
  QTest::newRow("nor hard links: a look, then a rename") << false;
}

void TestNewItems::contentFallbacks() {
  QFETCH(bool, hardLinks);
  QTemporaryDir dir;
  // The first name is taken beforehand, since only then does a fallback have anything to
  // overwrite.
  WriteFile(P(dir, "New Note.txt"), "taken");
  auto fs = std::make_shared<FallbackFs>();
  // With hard links the link itself fails on a taken name. Without them a plain rename would
  // replace the file, so the name has to be looked at first.
  fs->hardLinks = hardLinks;
  NewItemDetails item;
  item.kind = NewItemKind::Data;
  item.name = "New Note.txt";
  item.data = "fresh";
  TTestAnswerer answerer;
  const FileOpResult result = RunOp(NewItemRequest(P(dir), item), answerer, fs);
  QVERIFY2(result.Ok(), qPrintable(result.refused + result.errors.join(u'\n')));
  // Two names and no more: the temporary that held the content is gone on either path.
  QCOMPARE(Names(P(dir)), (QList<QByteArray>{"New Note (2).txt", "New Note.txt"}));
  QCOMPARE(ReadFile(P(dir, "New Note (2).txt")), QByteArray("fresh"));
  QCOMPARE(ReadFile(P(dir, "New Note.txt")), QByteArray("taken"));
}

void TestNewItems::failuresLeaveNothing_data() {
  // The message column holds a fragment that the refusal must contain, since the full text may
  // name a folder whose path differs from run to run.
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("message");
  QTest::newRow("a missing folder") << "missing"
                                    << "does not exist";
  QTest::newRow("a file as folder") << "file"
                                    << "does not exist";
  QTest::newRow("a slash in the name") << "slash"
                                       << "cannot contain “/”";
  QTest::newRow("a name too long") << "long"
                                   << "is too long";
  QTest::newRow("a missing template") << "template"
                                      << "could not be read";
  QTest::newRow("a link without target") << "link"
                                         << "needs a target";
  QTest::newRow("a read-only file system") << "read-only"
                                           << "is on a read-only file system";
  QTest::newRow("a folder the user may not write") << "denied"
                                                   << "You may not create items in";
}

void TestNewItems::failuresLeaveNothing() {
  QFETCH(QString, what);
  QFETCH(QString, message);
  QTemporaryDir dir;
  // Serves twice: as the "folder" of the second row, and as the one name that may be left at the
  // end.
  WriteFile(P(dir, "file"), "x");
  NewItemDetails item;
  // Each row breaks one thing and uses the kind that meets it: the refusing rows make a folder
  // because RefusingFs fails in Mkdir, the template row copies, and the link row leaves linkTarget
  // unset.
  item.kind = what == "link"                            ? NewItemKind::Link
              : what == "template"                      ? NewItemKind::CopyOf
              : what == "read-only" || what == "denied" ? NewItemKind::Folder
                                                        : NewItemKind::Data;
  const QByteArray folder = what == "missing" ? P(dir, "gone")
                            : what == "file"  ? P(dir, "file")
                                              : P(dir);
  // 300 bytes is past the limit of 255, and the slash would point into another folder.
  item.name = what == "slash" ? "a/b" : what == "long" ? QByteArray(300, 'n') : "New Note";
  item.data = "bytes";
  item.templatePath = "/nonexistent/template";
  auto refusing = std::make_shared<RefusingFs>();
  refusing->error = what == "denied" ? EACCES : EROFS;
  // Only the last two rows use the refusing file system; the others must fail on the real one.
  const std::shared_ptr<FileSystem> fs =
      what == "read-only" || what == "denied" ? refusing : RealFileSystem();
  TTestAnswerer answerer;
  const FileOpResult result = RunOp(NewItemRequest(folder, item), answerer, fs);
  QVERIFY(!result.Ok());
  QVERIFY(result.created.isEmpty());
  // The reason is in refused, not in errors: the operation as a whole was turned down, unlike the
  // full disk in the next test.
  QVERIFY2(result.refused.contains(message), qPrintable(result.refused));
  // Said at once: trying again would not mend it.
  QVERIFY(answerer.Asked().isEmpty());
  QCOMPARE(Names(P(dir)), QList<QByteArray>{"file"});
}

void TestNewItems::fullDiskAsksAndLeavesNothing() {
  QTemporaryDir dir, source;
  WriteFile(P(source, "t"), "template bytes");
  auto fs = std::make_shared<TFaultyFs>();
  // With 0 the very first write fails, after the operation has begun, so there may already be a
  // temporary to clean up.
  fs->failAfterBytes = 0;
  NewItemDetails item;
  item.kind = NewItemKind::CopyOf;
  item.name = "New Note.txt";
  item.templatePath = P(source, "t");
  // Room may be made: the user is asked, and skips.
  TTestAnswerer answerer({{FileOpAnswer::Skip, false}});
  const FileOpResult result = RunOp(NewItemRequest(P(dir), item), answerer, fs);
  QCOMPARE(answerer.Asked().size(), 1);
  QCOMPARE(answerer.Asked().first().kind, FileOpQuestion::Error);
  // Skipping ends the item with an error on record, so the result tells why nothing was made.
  QCOMPARE(result.errors.size(), 1);
  QVERIFY2(result.errors.first().contains("not enough space"), qPrintable(result.errors.first()));
  QVERIFY(result.created.isEmpty());
  QVERIFY(Names(P(dir)).isEmpty());  // nothing, not even a temporary file
}

void TestNewItems::newItemIsUndoneToTheTrash() {
  QTemporaryDir dir, trash;
  NewItemDetails item;
  item.name = "New Folder";
  TTestAnswerer answerer;
  const FileOpResult made = RunOp(NewItemRequest(P(dir), item), answerer);
  QVERIFY(made.Ok());
  QCOMPARE(UndoStack::Label(made), QStringLiteral("New Folder “New Folder”"));
  // Inverse gives no request when an operation cannot be taken back, so it is checked before use.
  std::optional<FileOpRequest> undo = UndoStack::Inverse(made);
  QVERIFY(undo);
  QCOMPARE(undo->kind, FileOpKind::Trash);
  // Set by the caller so that the run counts as an undo and not as a request of the user's own.
  undo->origin = FileOpOrigin::Undo;
  const FileOpResult undone = RunOp(*undo, answerer, RealFileSystem(), nullptr, P(trash));
  QVERIFY2(undone.Ok(), qPrintable(undone.refused));
  QVERIFY(!Exists(P(dir, "New Folder")));
  // The trash folder is passed in directly, so files lies right under it.
  QVERIFY(Exists(P(trash, "files/New Folder")));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNewItems)
#include "tst_newitems.moc"
