// Trash after the freedesktop layout, restore, and undo of each operation
// through the queue, with $XDG_DATA_HOME in a temporary folder.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FileOpsFixture.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Trash.h"

namespace {

// Checks moving to the trash, restoring from it and deleting for good, against real files in
// temporary folders. Most tests queue an operation on a FileOperations, hand its id to Await, look
// at the disk, then await the id that Undo returns; the same object must serve both steps, since
// it holds the history. Others call TrashCan directly for what the queue hides: the choice of
// trash folder and the text of info files. The tests share only the home trash path, which init
// points at a fresh folder before each test or data row. The bind mount test changes the whole
// process, so it has to stay last.
QByteArray P(const QTemporaryDir& dir, const QByteArray& rel) {
  return QFile::encodeName(dir.path()) + '/' + rel;
}

// A tree without the times of its folders, which change with every entry
// that comes and goes.
QMap<QByteArray, QByteArray> FilesOf(const QByteArray& root) {
  // Only the entries of folders are cut down, to a bare "d": a folder that vanishes, or turns into
  // a file, still shows up as a difference.
  auto snap = Snapshot(root);
  for (auto it = snap.begin(); it != snap.end(); ++it)
    if (it.value().startsWith('d')) it.value() = "d";
  return snap;
}

}  // namespace

// Qt Test runs these slots in the order they are declared, and a slot ending in _data supplies the
// rows for the test it is named after.
class TestTrash : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void trashWritesInfoAndUndoRestores();
  void trashKeepsSameNamesApart();
  void aTrashThatIsALinkIsNoTrash_data();
  void aTrashThatIsALinkIsNoTrash();
  void trashedFoldersSizesAreNoted();
  void trashOnOtherDiskUsesTopDirTrash_data();
  void trashOnOtherDiskUsesTopDirTrash();
  void nonUtf8NameTrashedAndRestored();
  void infoPathRoundTrip_data();
  void infoPathRoundTrip();
  void undo_data();
  void undo();
  void deleteRemovesForGoodWithoutFollowingLinks();
  // Last: it leaves the test's main thread in a mount namespace of its own.
  void trashOnABindMountStaysOnIt();

 private:
  // Owns the folder that XDG_DATA_HOME names; replacing it in init deletes the previous one with
  // the trash inside.
  std::unique_ptr<QTemporaryDir> data_;
  // Has no trailing slash, so tests append "/files" or "/info". Nothing exists at this path when a
  // test starts, which lets a test put its own folder or link there.
  QByteArray trash_;
};

void TestTrash::init() {
  data_ = std::make_unique<QTemporaryDir>();
  // Has to be set before the home trash path is asked for. The comparison below would fail from
  // the second test on if that path were remembered from an earlier one.
  qputenv("XDG_DATA_HOME", QFile::encodeName(data_->path()));
  trash_ = QFile::encodeName(data_->path()) + "/Trash";
  QCOMPARE(TrashCan::HomeTrashPath(), trash_);
}

void TestTrash::trashWritesInfoAndUndoRestores() {
  QTemporaryDir dir;
  MakeTree(QFile::encodeName(dir.path()), {"d folder", "f folder/in.txt 0644 inside"});
  WriteFile(P(dir, "a b.txt"), "x", 0600);
  FileOperations ops;
  const auto result = Await(ops, ops.Trash({P(dir, "a b.txt"), P(dir, "folder")}));
  QVERIFY(result.Ok());
  // One entry for each path asked for, not for each file moved: in.txt travels inside its folder
  // and adds none.
  QCOMPARE(result.trashed.size(), 2);
  QVERIFY(!Exists(P(dir, "a b.txt")));
  QCOMPARE(Names(trash_ + "/files"), (QByteArrayList{"a b.txt", "folder"}));
  QCOMPARE(ReadFile(trash_ + "/files/folder/in.txt"), "inside");
  const QByteArray info = ReadFile(trash_ + "/info/a b.txt.trashinfo");
  // The home trash notes the absolute path, with the space as %20 and the slashes left as they
  // are.
  QVERIFY(info.startsWith("[Trash Info]\nPath=" + P(dir, "a%20b.txt") + "\nDeletionDate="));
  // The date is what follows the last equals sign; trimming drops the line's newline, which the
  // ISO parser would not accept.
  QVERIFY(QDateTime::fromString(QString::fromLatin1(info.split('=').last().trimmed()), Qt::ISODate)
              .isValid());
  struct stat st;
  QCOMPARE(::stat(trash_.constData(), &st), 0);
  // The mask strips the file type bits from st_mode; what is left must let in the owner alone.
  QCOMPARE(st.st_mode & 0777, 0700u);

  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo Move to Trash of 2 items"));
  // Undo is queued like any other operation and has an id of its own, so its outcome is awaited
  // too before the disk is looked at.
  const auto undone = Await(ops, ops.Undo().id);
  QVERIFY(undone.Ok());
  QCOMPARE(ReadFile(P(dir, "a b.txt")), "x");
  QCOMPARE(ReadFile(P(dir, "folder/in.txt")), "inside");
  QVERIFY(Names(trash_ + "/files").isEmpty());
  // Restoring has to remove the info file as well, or the trash would list an item that is no
  // longer there.
  QVERIFY(Names(trash_ + "/info").isEmpty());
  QVERIFY(!ops.UndoHistory().CanUndo());
}

namespace {

// Bytes on disk of a tree, each entry's blocks, as du -B1 counts them.
qint64 DiskBytes(const QByteArray& path) {
  struct stat st;
  // With lstat a link counts for itself and not for its target. A path that cannot be read adds 0.
  if (::lstat(path.constData(), &st) != 0) return 0;
  // st_blocks counts units of 512 bytes, whatever block size the file system itself uses.
  qint64 bytes = qint64(st.st_blocks) * 512;
  if (S_ISDIR(st.st_mode))
    for (const QByteArray& name : Names(path)) bytes += DiskBytes(path + '/' + name);
  return bytes;
}

}  // namespace

void TestTrash::trashedFoldersSizesAreNoted() {
  QTemporaryDir dir;
  // mkdir makes one level at a time, so "100% done" must come before its sub.
  for (const char* d : {"photos 2024", "100% done", "100% done/sub"})
    QCOMPARE(::mkdir(P(dir, d).constData(), 0755), 0);
  WriteFile(P(dir, "photos 2024/a.jpg"), "jpeg");
  // A length that is no multiple of the usual block size, in a nested folder: with blocks of 4096
  // bytes it takes 12288 on disk, so a sum of file lengths, or of the top level alone, would not
  // match.
  WriteFile(P(dir, "100% done/sub/b"), QByteArray(9000, 'b'));
  WriteFile(P(dir, "loose.txt"), QByteArray(20000, 'l'));
  FileOperations ops;
  const auto result =
      Await(ops, ops.Trash({P(dir, "photos 2024"), P(dir, "100% done"), P(dir, "loose.txt")}));
  QVERIFY(result.Ok());
  // A line a folder: its size on disk, its info file's time, its name
  // percent-encoded; none for a file.
  QByteArrayList expected;
  // Same order as in the call to Trash, because the lines are compared in order below.
  for (const QByteArray& name : {QByteArray("photos 2024"), QByteArray("100% done")}) {
    struct stat info;
    QCOMPARE(::stat((trash_ + "/info/" + name + ".trashinfo").constData(), &info), 0);
    expected << QByteArray::number(DiskBytes(trash_ + "/files/" + name)) + ' ' +
                    QByteArray::number(qint64(info.st_mtim.tv_sec)) + ' ' +
                    name.toPercentEncoding();
  }
  // The file ends in a newline, so splitting it gives one empty piece at the end, which the
  // expected list gets too. Comparing the whole list also shows that loose.txt got no line.
  QCOMPARE(ReadFile(trash_ + "/directorysizes").split('\n'), expected + QByteArrayList{""});
  // A spelled-out check beside the computed one: the percent sign becomes %25 and the space %20.
  QVERIFY(expected[1].endsWith(" 100%25%20done"));

  // Restored, a folder's line goes.
  QVERIFY(Await(ops, ops.Undo().id).Ok());
  QCOMPARE(ReadFile(trash_ + "/directorysizes"), QByteArray());
}

void TestTrash::aTrashThatIsALinkIsNoTrash_data() {
  QTest::addColumn<QString>("link");
  QTest::newRow("the trash folder") << "";
  QTest::newRow("its files/") << "/files";
  QTest::newRow("its info/") << "/info";
}

// The home trash, or a folder of it, made a link to somewhere else: nothing
// goes there (it would land wherever the link points).
void TestTrash::aTrashThatIsALinkIsNoTrash() {
  QFETCH(QString, link);
  QTemporaryDir dir, elsewhere;
  WriteFile(P(dir, "a.txt"), "keep me");
  if (link.isEmpty()) {
    QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), trash_.constData()), 0);
  } else {
    // The trash folder itself is real here and just one of its two subfolders is a link, so each
    // has to be checked by itself.
    QCOMPARE(::mkdir(trash_.constData(), 0700), 0);
    for (const char* sub : {"/files", "/info"}) {
      const QByteArray path = trash_ + sub;
      // The row's text keeps its leading slash, to match these suffixes as they are appended to
      // the trash path.
      if (link == QLatin1String(sub))
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), path.constData()), 0);
      else
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
    }
  }
  FileOperations ops;
  const auto result = Await(ops, ops.Trash({P(dir, "a.txt")}), FileOpAnswer::Skip);
  QVERIFY(result.trashed.isEmpty());
  QCOMPARE(ReadFile(P(dir, "a.txt")), "keep me");
  // Still empty, so not even an info file was written through the link.
  QVERIFY(Names(QFile::encodeName(elsewhere.path())).isEmpty());
}

void TestTrash::trashKeepsSameNamesApart() {
  QTemporaryDir a, b;
  WriteFile(P(a, "same.txt"), "first");
  WriteFile(P(b, "same.txt"), "second");
  FileOperations ops;
  QVERIFY(Await(ops, ops.Trash({P(a, "same.txt")})).Ok());
  QVERIFY(Await(ops, ops.Trash({P(b, "same.txt")})).Ok());
  // The number goes before the extension. In byte order the space sorts ahead of the dot, hence
  // "same (2).txt" comes first.
  QCOMPARE(Names(trash_ + "/files"), (QByteArrayList{"same (2).txt", "same.txt"}));
  QCOMPARE(ReadFile(trash_ + "/files/same (2).txt"), "second");
  // The info file carries the numbered name but notes the path the file came from, so the number
  // does not come back with it.
  QVERIFY(ReadFile(trash_ + "/info/same (2).txt.trashinfo").contains("Path=" + P(b, "same.txt")));
  // Undo the second, then the first: each goes home.
  QVERIFY(Await(ops, ops.Undo().id).Ok());
  QCOMPARE(ReadFile(P(b, "same.txt")), "second");
  QVERIFY(Await(ops, ops.Undo().id).Ok());
  QCOMPARE(ReadFile(P(a, "same.txt")), "first");
}

void TestTrash::trashOnOtherDiskUsesTopDirTrash_data() {
  QTest::addColumn<bool>("sharedTrash");
  QTest::newRow(".Trash-uid") << false;
  QTest::newRow(".Trash/uid") << true;
}

void TestTrash::trashOnOtherDiskUsesTopDirTrash() {
  QFETCH(bool, sharedTrash);
  // A disk's own trash, as chosen for a top folder that is not the home disk.
  QTemporaryDir top;
  const QByteArray topDir = QFile::encodeName(top.path());
  if (sharedTrash) {
    QCOMPARE(::mkdir((topDir + "/.Trash").constData(), 01777), 0);
    // mkdir's mode is cut by the umask, for example 01777 to 01755 under 022; chmod sets the
    // sticky, world-writable mode in full.
    QCOMPARE(::chmod((topDir + "/.Trash").constData(), 01777), 0);
  }
  // The top folder is handed to TrashDirForTop as an argument, so the choice can be tested without
  // a second disk.
  TrashCan trash(RealFileSystem(), trash_);
  const QByteArray uid = QByteArray::number(uint(::getuid()));
  const QByteArray expected = sharedTrash ? topDir + "/.Trash/" + uid : topDir + "/.Trash-" + uid;
  QCOMPARE(trash.TrashDirForTop(topDir), expected);
  // Paths in it are relative to the top, read back as absolute.
  WriteFile(expected + "/info/x.txt.trashinfo",
            TrashCan::InfoText("sub/x y.txt", QDateTime::currentDateTime()));
  QByteArray original;
  // Takes the name the item has in the trash, without .trashinfo, and returns 0 on success.
  QCOMPARE(trash.ReadOriginalPath(expected, "x.txt", &original), 0);
  QCOMPARE(original, topDir + "/sub/x y.txt");
  // A .Trash that is a link is never used.
  QTemporaryDir other;
  const QByteArray otherTop = QFile::encodeName(other.path());
  QCOMPARE(::symlink(topDir.constData(), (otherTop + "/.Trash").constData()), 0);
  // The link leads to a real folder, yet the choice falls back to the user's own folder at the
  // top.
  QCOMPARE(trash.TrashDirForTop(otherTop), otherTop + "/.Trash-" + uid);
}

void TestTrash::nonUtf8NameTrashedAndRestored() {
  QTemporaryDir dir;
  // The byte E9 followed by "s" is not valid UTF-8, so the name survives only where it is handled
  // as bytes throughout.
  const QByteArray name("r\xe9sum\xe9.txt");
  WriteFile(P(dir, name), "cv");
  FileOperations ops;
  const auto result = Await(ops, ops.Trash({P(dir, name)}));
  QVERIFY(result.Ok());
  QCOMPARE(Names(trash_ + "/files"), QByteArrayList{name});
  QVERIFY(ReadFile(trash_ + "/info/" + name + ".trashinfo").contains("r%E9sum%E9.txt"));
  QByteArray original;
  // A TrashCan made just for this has nothing but the info file on disk to read the path from.
  QCOMPARE(TrashCan(RealFileSystem(), trash_).ReadOriginalPath(trash_, name, &original), 0);
  QCOMPARE(original, P(dir, name));
  QVERIFY(Await(ops, ops.Undo().id).Ok());
  QCOMPARE(Names(QFile::encodeName(dir.path())), QByteArrayList{name});
  // QTemporaryDir cleans up through QString names, which may not carry such bytes, so the folder
  // is removed by its raw path here.
  RemoveRaw(QFile::encodeName(dir.path()));
}

void TestTrash::infoPathRoundTrip_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("plain") << QByteArray("/home/u/a.txt");
  QTest::newRow("spaces and percent") << QByteArray("/home/u/50% off & more.txt");
  QTest::newRow("utf-8") << QByteArray("/home/u/\xc3\xa9t\xc3\xa9");
  QTest::newRow("raw bytes") << QByteArray("/home/u/\xff\x01name");
  QTest::newRow("newline") << QByteArray("/home/u/two\nlines");
}

void TestTrash::infoPathRoundTrip() {
  QFETCH(QByteArray, path);
  const QByteArray text = TrashCan::InfoText(path, QDateTime::currentDateTime());
  // One newline each for the header, the path and the date. A newline in the path has to be
  // encoded, or the "newline" row would count 4.
  QCOMPARE(text.count('\n'), 3);
  QByteArray back;
  QVERIFY(TrashCan::ParseInfoPath(text, &back));
  QCOMPARE(back, path);
}

void TestTrash::undo_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("copy") << int(FileOpKind::Copy);
  QTest::newRow("move") << int(FileOpKind::Move);
  QTest::newRow("rename") << int(FileOpKind::Rename);
  QTest::newRow("new folder") << int(FileOpKind::NewItem);
  QTest::newRow("link") << int(FileOpKind::Link);
}

void TestTrash::undo() {
  QFETCH(int, kind);
  QTemporaryDir src, dst;
  MakeTree(QFile::encodeName(src.path()), {"d tree", "f tree/a.txt 0644 a", "f one.txt 0640 one"});
  // Copying merges into a folder that was there: undo must take back only
  // what came in.
  if (FileOpKind(kind) == FileOpKind::Copy)
    MakeTree(QFile::encodeName(dst.path()), {"d tree", "f tree/b.txt 0644 b"});
  // Taken after the destination was filled, so that b.txt is part of what undo must leave in
  // place.
  const auto srcBefore = FilesOf(QFile::encodeName(src.path()));
  const auto dstBefore = FilesOf(QFile::encodeName(dst.path()));
  FileOperations ops;
  // Copying "tree" onto the folder already there can raise a question; without an answer the
  // operation would wait.
  connect(&ops, &FileOperations::questionAsked, this,
          [](quint64, const FileOpQuestion& q) { q.Answer(FileOpAnswer::Replace); });
  const QByteArrayList sources{P(src, "tree"), P(src, "one.txt")};
  quint64 id = 0;
  switch (FileOpKind(kind)) {
    case FileOpKind::Copy:
      id = ops.Copy(sources, QFile::encodeName(dst.path()));
      break;
    case FileOpKind::Move:
      id = ops.Move(sources, QFile::encodeName(dst.path()));
      break;
    case FileOpKind::Link:
      id = ops.Link({P(src, "one.txt")}, QFile::encodeName(dst.path()));
      break;
    case FileOpKind::Rename:
      id = ops.Rename(P(src, "one.txt"), "two.txt");
      break;
    case FileOpKind::NewItem:
      // The destination starts out empty in this row, so the name "tree" is free.
      id = ops.NewFolder(QFile::encodeName(dst.path()), "tree");
      break;
    default:
      break;
  }
  QVERIFY(Await(ops, id).Ok());
  // Proves that the operation changed something; otherwise an undo that did nothing would pass the
  // comparisons below.
  QVERIFY(FilesOf(QFile::encodeName(src.path())) != srcBefore ||
          FilesOf(QFile::encodeName(dst.path())) != dstBefore);
  QVERIFY(ops.UndoHistory().CanUndo());
  const auto undone = Await(ops, ops.Undo().id);
  QVERIFY2(undone.Ok(), qPrintable(undone.errors.join('\n') + undone.refused));
  QCOMPARE(FilesOf(QFile::encodeName(src.path())), srcBefore);
  QCOMPARE(FilesOf(QFile::encodeName(dst.path())), dstBefore);
  QVERIFY(!ops.UndoHistory().CanUndo());
}

void TestTrash::deleteRemovesForGoodWithoutFollowingLinks() {
  QTemporaryDir dir, outside;
  WriteFile(P(outside, "keep.txt"), "keep");
  // Taking x out needs write permission on sub, which 0500 denies to anyone but root, so the
  // delete has to change that mode on its way.
  MakeTree(QFile::encodeName(dir.path()), {"d gone", "d gone/sub 0500", "f gone/sub/x 0400 x"});
  QCOMPARE(::symlink(outside.path().toUtf8().constData(), P(dir, "gone/link").constData()), 0);
  FileOperations ops;
  const auto result = Await(ops, ops.Delete({P(dir, "gone")}));
  QVERIFY(result.Ok());
  QVERIFY(!Exists(P(dir, "gone")));
  QCOMPARE(ReadFile(P(outside, "keep.txt")), "keep");
  QVERIFY(Names(trash_ + "/files").isEmpty());
  // The history says it cannot be undone, and undoes nothing else instead.
  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo Delete of “gone”"));
  const FileOperations::HistoryStep step = ops.Undo();
  // Id 0 stands for no operation queued, so there is nothing to await; the text tells the user
  // why.
  QCOMPARE(step.id, quint64(0));
  QCOMPARE(step.text, QStringLiteral("“gone” was deleted for good: that cannot be undone."));
  // Asking once used the step up: the delete does not stay in the history to be offered again.
  QVERIFY(!ops.UndoHistory().CanUndo());
}

void TestTrash::trashOnABindMountStaysOnIt() {
  // A bind mount of a folder of the home disk: the same device, yet a rename
  // across the mount's edge fails. Mounting needs a namespace of our own
  // (root), with nothing passed on to the machine's.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
    QSKIP("needs a mount namespace of its own");
  QTemporaryDir dir;
  const QByteArray source = P(dir, "source"), point = P(dir, "point");
  QCOMPARE(::mkdir(source.constData(), 0755), 0);
  QCOMPARE(::mkdir(point.constData(), 0755), 0);
  QCOMPARE(::mount(source.constData(), point.constData(), nullptr, MS_BIND, nullptr), 0);
  // Written through the mount point, so the file's path lies on the mount although its data is in
  // source.
  WriteFile(point + "/x.txt", "x", 0644);
  TrashCan trash(RealFileSystem(), trash_);
  TrashedItem item;
  const int r = trash.Trash(point + "/x.txt", &item);
  // Copied out, and the mount detached, before any check: a failing QCOMPARE returns at once and
  // would leave the mount in place while the temporary folder is being removed.
  const QByteArray trashDir = item.trashDir;
  ::umount2(point.constData(), MNT_DETACH);
  QCOMPARE(r, 0);
  QCOMPARE(trashDir, point + "/.Trash-" + QByteArray::number(uint(::getuid())));
  // With the mount gone the same files are seen through source, which shows that the item never
  // left the mounted folder.
  QCOMPARE(ReadFile(source + "/.Trash-" + QByteArray::number(uint(::getuid())) + "/files/x.txt"),
           "x");
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestTrash)
#include "tst_trash.moc"
