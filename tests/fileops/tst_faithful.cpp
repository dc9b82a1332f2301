// Files kept whole and as they were: a move to another disk keeps owner,
// xattrs, ACLs, hard links and times (and drops setuid where the owner
// cannot be kept); a copy is a new file as cp makes one, or keeps
// everything when asked; sparse files keep their holes; a Replace can be
// undone; a move across disks stopped half-way or killed leaves every
// file whole on one side and undoes; a file that changes while it is
// copied is asked about. Rows on another disk use a tmpfs the test mounts
// (as root) and, beside it, a folder the test file system says is another
// disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "FileOpsFixture.h"
#include "SecondDisk.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/UndoStack.h"

namespace {

QByteArray Raw(const QTemporaryDir& dir) {
  return QFile::encodeName(dir.path());
}

struct stat StatOf(const QByteArray& path) {
  struct stat st {};
  ::lstat(path.constData(), &st);
  return st;
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: the
// owner rw, user 1234 r, the group r, mask r, others r.
QByteArray SomeAcl() {
  QByteArray acl;
  const auto u32 = [&](quint32 v) {
    for (int i = 0; i < 4; ++i) acl.append(char((v >> (8 * i)) & 0xff));
  };
  const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
    acl.append(char(tag & 0xff)).append(char(tag >> 8));
    acl.append(char(perm & 0xff)).append(char(perm >> 8));
    u32(id);
  };
  u32(2);
  entry(0x01, 6, 0xffffffff);
  entry(0x02, 4, 1234);
  entry(0x04, 4, 0xffffffff);
  entry(0x10, 4, 0xffffffff);
  entry(0x20, 4, 0xffffffff);
  return acl;
}

QByteArray Xattrs(const QByteArray& path) {
  char names[4096];
  const ssize_t n = ::llistxattr(path.constData(), names, sizeof names);
  QByteArrayList list;
  for (const QByteArray& name : QByteArray(names, int(std::max<ssize_t>(n, 0))).split('\0')) {
    if (name.isEmpty()) continue;
    char value[4096];
    const ssize_t v = ::lgetxattr(path.constData(), name.constData(), value, sizeof value);
    list << name + '=' + QByteArray(value, int(std::max<ssize_t>(v, 0))).toHex();
  }
  std::sort(list.begin(), list.end());
  return list.join(',');
}

// Everything a faithful move keeps, per path below `root`: type and mode,
// owner, times to the nanosecond, link count, xattrs, content or target.
QMap<QByteArray, QByteArray> Describe(const QByteArray& root, const QByteArray& rel = {}) {
  QMap<QByteArray, QByteArray> out;
  const QByteArray path = rel.isEmpty() ? root : root + '/' + rel;
  const struct stat st = StatOf(path);
  QByteArray d =
      QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_uid) + ':' +
      QByteArray::number(st.st_gid) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
      QByteArray::number(qint64(st.st_mtim.tv_nsec)) + " n" +
      QByteArray::number(qint64(S_ISDIR(st.st_mode) ? 0 : st.st_nlink)) + ' ' + Xattrs(path) + ' ';
  if (S_ISDIR(st.st_mode)) {
    for (const QByteArray& name : Names(path))
      out.insert(Describe(root, rel.isEmpty() ? name : rel + '/' + name));
  } else if (S_ISLNK(st.st_mode)) {
    QByteArray target;
    RealFileSystem()->Readlink(path, &target);
    d += target;
  } else {
    d += ReadFile(path);
  }
  if (!rel.isEmpty()) out.insert(rel, d);
  return out;
}

void SetNsTimes(const QByteArray& path, long ns) {
  const struct timespec times[2] = {{1600000000, ns}, {1600000001, ns + 7}};
  ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// A user's folder as root finds it: owned by 1234:5678, a setuid program,
// a file with xattrs and an ACL, a file with two names, a link, a folder
// without write permission, times with nanoseconds.
void MakeUsersTree(const QByteArray& root) {
  const QByteArray top = root + "/top";
  QVERIFY(::mkdir(top.constData(), 0750) == 0);
  QVERIFY(::mkdir((top + "/sub").constData(), 0755) == 0);
  WriteFile(top + "/suid", "#!/bin/sh\n", 04755);
  WriteFile(top + "/tagged", "tagged", 0644);
  QVERIFY(::setxattr((top + "/tagged").constData(), "user.tag", "blue", 4, 0) == 0);
  QVERIFY(::setxattr((top + "/tagged").constData(), "trusted.note", "x", 1, 0) == 0);
  const QByteArray acl = SomeAcl();
  QVERIFY(::setxattr((top + "/tagged").constData(), "system.posix_acl_access", acl.constData(),
                     size_t(acl.size()), 0) == 0);
  QVERIFY(::setxattr(top.constData(), "user.folder", "f", 1, 0) == 0);
  WriteFile(top + "/a", "two names");
  QVERIFY(::link((top + "/a").constData(), (top + "/sub/b").constData()) == 0);
  QVERIFY(::symlink("tagged", (top + "/link").constData()) == 0);
  QVERIFY(::mkdir((top + "/sealed").constData(), 0700) == 0);
  WriteFile(top + "/sealed/inside", "in");
  for (const char* rel : {"suid", "tagged", "a", "link", "sealed/inside", "sub", "sealed", ""}) {
    const QByteArray path = QByteArray(rel).isEmpty() ? top : top + '/' + rel;
    QVERIFY(::lchown(path.constData(), 1234, 5678) == 0);
  }
  ::chmod((top + "/suid").constData(), 04755);  // chown cleared it
  ::chmod((top + "/sealed").constData(), 0555);
  for (const char* rel : {"suid", "tagged", "a", "link", "sealed/inside", "sub", "sealed", ""})
    SetNsTimes(QByteArray(rel).isEmpty() ? top : top + '/' + rel, 123456789);
}

// A place on another disk for a row: the tmpfs, or a folder the test file
// system says is another disk.
struct OtherDisk {
  std::unique_ptr<TSecondDisk> mounted;
  std::unique_ptr<QTemporaryDir> folder;
  std::shared_ptr<TFaultyFs> fs = std::make_shared<TFaultyFs>();
  QByteArray path;
};

// Empty path: the row needs the tmpfs and none could be mounted.
std::unique_ptr<OtherDisk> MakeOtherDisk(const QString& kind, QString* why) {
  auto d = std::make_unique<OtherDisk>();
  // Its faults follow no order of calls: small files go several at once.
  d->fs->concurrent = true;
  if (kind == QLatin1String("tmpfs")) {
    d->mounted = std::make_unique<TSecondDisk>();
    if (!d->mounted->IsValid()) {
      *why = d->mounted->Why();
      return d;
    }
    d->path = d->mounted->Path();
  } else if (kind == QLatin1String("seam")) {
    d->folder = std::make_unique<QTemporaryDir>();
    d->path = Raw(*d->folder);
    d->fs->otherDisk = d->path;
    // Named temporaries here, files without a name on the others.
    d->fs->anonymousFiles = false;
  } else {
    d->folder = std::make_unique<QTemporaryDir>();
    d->path = Raw(*d->folder);
  }
  return d;
}

#define NEED_DISK(disk, why)                            \
  do {                                                  \
    if ((disk)->path.isEmpty()) QSKIP(qPrintable(why)); \
  } while (0)

// Waits for an operation of `ops`; questions get `answer`.
FileOpResult AwaitAnswering(FileOperations& ops, quint64 id, FileOpAnswer answer,
                            QList<FileOpQuestion>* asked = nullptr) {
  FileOpResult result;
  bool done = false;
  auto q = QObject::connect(&ops, &FileOperations::questionAsked,
                            [&](quint64, const FileOpQuestion& question) {
                              if (asked) asked->append(question);
                              question.Answer(answer);
                            });
  auto c = QObject::connect(&ops, &FileOperations::finished,
                            [&](quint64 finishedId, const FileOpResult& r) {
                              if (finishedId != id) return;
                              result = r;
                              done = true;
                            });
  if (id == 0 || !QTest::qWaitFor([&] { return done; }, 20000))
    qWarning("operation %llu did not end", id);
  QObject::disconnect(c);
  QObject::disconnect(q);
  return result;
}

QString Why(const FileOpResult& r) {
  return r.refused + r.errors.join(u'\n');
}

// The files of a folder of photos, with what each holds.
QMap<QByteArray, QByteArray> Album(int count) {
  QMap<QByteArray, QByteArray> files;
  for (int i = 0; i < count; ++i) {
    const QByteArray name =
        (i < count - 20 ? "photo-" : "raw/shot-") + QByteArray::number(i) + ".jpg";
    files.insert(name, QByteArray(4096, char('a' + i % 26)) + QByteArray::number(i));
  }
  return files;
}

void MakeAlbum(const QByteArray& dir, const QMap<QByteArray, QByteArray>& files) {
  QVERIFY(::mkdir(dir.constData(), 0750) == 0);
  QVERIFY(::mkdir((dir + "/raw").constData(), 0750) == 0);
  for (auto it = files.cbegin(); it != files.cend(); ++it)
    WriteFile(dir + '/' + it.key(), it.value());
}

bool HasTemporaries(const QByteArray& dir) {
  for (const QByteArray& n : Names(dir)) {
    if (CopyEngine::IsTemporaryName(n)) return true;
    if (S_ISDIR(StatOf(dir + '/' + n).st_mode) && HasTemporaries(dir + '/' + n)) return true;
  }
  return false;
}

}  // namespace

class TestFaithful : public QObject {
  Q_OBJECT
 private slots:
  void moveAcrossDisksKeepsEverything_data();
  void moveAcrossDisksKeepsEverything();
  void copyIsANewFileUnlessAskedToKeepAll_data();
  void copyIsANewFileUnlessAskedToKeepAll();
  void sparseFilesKeepTheirHoles_data();
  void sparseFilesKeepTheirHoles();
  void replaceIsUndone_data();
  void replaceIsUndone();
  void replaceWithoutATrashSaysSo_data();
  void replaceWithoutATrashSaysSo();
  void stoppedHalfWayEveryFileIsWholeAndUndoes_data();
  void stoppedHalfWayEveryFileIsWholeAndUndoes();
  void killedMoveAcrossDisksLosesNothing_data();
  void killedMoveAcrossDisksLosesNothing();
  void killedCopyLeavesNothingBehind();
  void fileChangedWhileCopiedIsAsked_data();
  void fileChangedWhileCopiedIsAsked();
};

void TestFaithful::moveAcrossDisksKeepsEverything_data() {
  QTest::addColumn<QString>("disk");
  QTest::addColumn<bool>("ownerAllowed");
  QTest::newRow("tmpfs, owner kept") << "tmpfs" << true;
  QTest::newRow("tmpfs, owner refused") << "tmpfs" << false;
  QTest::newRow("seam, owner kept") << "seam" << true;
  QTest::newRow("seam, owner refused") << "seam" << false;
}

void TestFaithful::moveAcrossDisksKeepsEverything() {
  QFETCH(QString, disk);
  QFETCH(bool, ownerAllowed);
  if (::geteuid() != 0) QSKIP("giving files to another owner needs root");
  QString why;
  const auto other = MakeOtherDisk(disk, &why);
  NEED_DISK(other, why);
  QTemporaryDir src;
  MakeUsersTree(Raw(src));
  const auto before = Describe(Raw(src) + "/top");
  const struct stat topBefore = StatOf(Raw(src) + "/top");
  other->fs->refuseChown = !ownerAllowed;
  TTestAnswerer answerer;
  const auto result =
      RunOp(MakeRequest(FileOpKind::Move, {Raw(src) + "/top"}, other->path), answerer, other->fs);
  QVERIFY2(result.Ok(), qPrintable(Why(result)));
  QVERIFY(!Exists(Raw(src) + "/top"));
  QCOMPARE(result.moved.size(), 1);
  const QByteArray top = other->path + "/top";
  auto after = Describe(top);
  QMap<QByteArray, QByteArray> expected = before;
  if (!ownerAllowed) {
    // As mv: the user's own file, and no setuid program of someone else's.
    for (auto it = expected.begin(); it != expected.end(); ++it)
      it.value().replace(" 1234:5678 ", " 0:0 ");
    expected["suid"].replace("104755 ", "100755 ");
  }
  QCOMPARE(after, expected);
  // One file with two names still.
  QCOMPARE(StatOf(top + "/a").st_ino, StatOf(top + "/sub/b").st_ino);
  const struct stat topAfter = StatOf(top);
  QCOMPARE(topAfter.st_mode, topBefore.st_mode);
  QCOMPARE(topAfter.st_mtim.tv_nsec, topBefore.st_mtim.tv_nsec);
  QCOMPARE(Xattrs(top), QByteArray("user.folder=66"));
  QVERIFY(!HasTemporaries(other->path));
}

void TestFaithful::copyIsANewFileUnlessAskedToKeepAll_data() {
  QTest::addColumn<bool>("keepAll");
  QTest::newRow("copy") << false;
  QTest::newRow("copy keeping all, as cp -a") << true;
}

void TestFaithful::copyIsANewFileUnlessAskedToKeepAll() {
  QFETCH(bool, keepAll);
  if (::geteuid() != 0) QSKIP("files of another owner need root");
  QTemporaryDir src, dst;
  MakeUsersTree(Raw(src));
  const auto before = Describe(Raw(src) + "/top");
  const mode_t oldMask = ::umask(027);
  FileOpRequest request = MakeRequest(FileOpKind::Copy, {Raw(src) + "/top"}, Raw(dst));
  request.keepAll = keepAll;
  TTestAnswerer answerer;
  const auto result = RunOp(request, answerer);
  ::umask(oldMask);
  QVERIFY2(result.Ok(), qPrintable(Why(result)));
  QCOMPARE(Describe(Raw(src) + "/top"), before);
  const QByteArray top = Raw(dst) + "/top";
  if (keepAll) {
    QCOMPARE(Describe(top), before);
    QCOMPARE(StatOf(top + "/a").st_ino, StatOf(top + "/sub/b").st_ino);
    return;
  }
  // The user's files, as cp makes them: the umask applies, setuid goes,
  // and nothing else of the original owner's comes along; times stay.
  const struct stat suid = StatOf(top + "/suid");
  QCOMPARE(suid.st_uid, ::geteuid());
  QCOMPARE(suid.st_gid, ::getegid());
  QCOMPARE(suid.st_mode & 07777, mode_t(0750));
  QCOMPARE(suid.st_mtim.tv_nsec, long(123456789 + 7));
  QCOMPARE(StatOf(top).st_mode & 07777, mode_t(0750));
  QCOMPARE(StatOf(top + "/sealed").st_mode & 07777, mode_t(0550));
  QCOMPARE(StatOf(top + "/tagged").st_mode & 07777, mode_t(0640));
  QCOMPARE(Xattrs(top + "/tagged"), QByteArray());
  QCOMPARE(ReadFile(top + "/sealed/inside"), "in");
  QVERIFY(StatOf(top + "/a").st_ino != StatOf(top + "/sub/b").st_ino);
  QCOMPARE(ReadFile(top + "/sub/b"), "two names");
}

void TestFaithful::sparseFilesKeepTheirHoles_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("disk");
  QTest::newRow("copy on one disk") << int(FileOpKind::Copy) << "same";
  QTest::newRow("copy to tmpfs") << int(FileOpKind::Copy) << "tmpfs";
  QTest::newRow("move to tmpfs") << int(FileOpKind::Move) << "tmpfs";
  QTest::newRow("move through the seam") << int(FileOpKind::Move) << "seam";
}

void TestFaithful::sparseFilesKeepTheirHoles() {
  QFETCH(int, kind);
  QFETCH(QString, disk);
  QString why;
  const auto other = MakeOtherDisk(disk, &why);
  NEED_DISK(other, why);
  QTemporaryDir src;
  const QByteArray path = Raw(src) + "/disk.img";
  const qint64 size = 64LL << 20;
  {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray head(8192, 'h'), middle(4096, 'm');
    QCOMPARE(::pwrite(fd, head.constData(), size_t(head.size()), 0), ssize_t(head.size()));
    QCOMPARE(::pwrite(fd, middle.constData(), size_t(middle.size()), 40 << 20),
             ssize_t(middle.size()));
    QVERIFY(::ftruncate(fd, size) == 0);
    ::close(fd);
  }
  const struct stat before = StatOf(path);
  QVERIFY(qint64(before.st_blocks) * 512 < (1 << 20));
  const QByteArray content = ReadFile(path);
  TTestAnswerer answerer;
  const auto result =
      RunOp(MakeRequest(FileOpKind(kind), {path}, other->path), answerer, other->fs);
  QVERIFY2(result.Ok(), qPrintable(Why(result)));
  const struct stat after = StatOf(other->path + "/disk.img");
  QCOMPARE(qint64(after.st_size), size);
  // A few blocks either way (file systems round differently), never the size.
  QVERIFY2(qint64(after.st_blocks) <= qint64(before.st_blocks) + 16,
           qPrintable(QStringLiteral("%1 blocks, the original %2")
                          .arg(qint64(after.st_blocks))
                          .arg(qint64(before.st_blocks))));
  QVERIFY(ReadFile(other->path + "/disk.img") == content);
}

void TestFaithful::replaceIsUndone_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("disk");
  QTest::addColumn<bool>("merge");  // the file sits in a folder that is merged
  QTest::newRow("copy") << int(FileOpKind::Copy) << "same" << false;
  QTest::newRow("copy into a merged folder") << int(FileOpKind::Copy) << "same" << true;
  QTest::newRow("move") << int(FileOpKind::Move) << "same" << false;
  QTest::newRow("move, merge") << int(FileOpKind::Move) << "same" << true;
  QTest::newRow("move to tmpfs") << int(FileOpKind::Move) << "tmpfs" << false;
  QTest::newRow("move to tmpfs, merge") << int(FileOpKind::Move) << "tmpfs" << true;
  QTest::newRow("copy to tmpfs") << int(FileOpKind::Copy) << "tmpfs" << false;
  QTest::newRow("move through the seam, merge") << int(FileOpKind::Move) << "seam" << true;
}

void TestFaithful::replaceIsUndone() {
  QFETCH(int, kind);
  QFETCH(QString, disk);
  QFETCH(bool, merge);
  QString why;
  const auto other = MakeOtherDisk(disk, &why);
  NEED_DISK(other, why);
  QTemporaryDir src, home;
  const QByteArray in = merge ? Raw(src) + "/report" : Raw(src);
  const QByteArray out = merge ? other->path + "/report" : other->path;
  if (merge) {
    QVERIFY(::mkdir(in.constData(), 0755) == 0);
    QVERIFY(::mkdir(out.constData(), 0755) == 0);
    WriteFile(in + "/notes.txt", "notes");
    WriteFile(out + "/theirs.txt", "theirs");
  }
  const QByteArray old = "the only copy of last year's work\n" + QByteArray(100000, 'o');
  WriteFile(in + "/doc.odt", "this year's draft");
  WriteFile(out + "/doc.odt", old, 0640);
  FileOperations ops(other->fs);
  ops.SetHomeTrash(Raw(home) + "/Trash");
  const QByteArray item = merge ? in : in + "/doc.odt";
  QList<FileOpQuestion> asked;
  const auto done =
      AwaitAnswering(ops, ops.Start(MakeRequest(FileOpKind(kind), {item}, other->path)),
                     FileOpAnswer::Replace, &asked);
  QVERIFY2(done.Ok(), qPrintable(Why(done)));
  QCOMPARE(asked.last().kind, FileOpQuestion::Conflict);
  QVERIFY(!asked.last().replaceDeletes);
  QCOMPARE(ReadFile(out + "/doc.odt"), "this year's draft");
  QCOMPARE(done.replaced.size(), 1);

  const auto undone = AwaitAnswering(ops, ops.Undo().id, FileOpAnswer::Cancel);
  QVERIFY2(undone.Ok(), qPrintable(Why(undone)));
  // Byte for byte, and with its own mode, the old file is back at its name.
  QCOMPARE(ReadFile(out + "/doc.odt"), old);
  QCOMPARE(StatOf(out + "/doc.odt").st_mode & 07777, mode_t(0640));
  if (FileOpKind(kind) == FileOpKind::Move) {
    QCOMPARE(ReadFile(in + "/doc.odt"), "this year's draft");
    if (merge) QCOMPARE(ReadFile(in + "/notes.txt"), "notes");
  }
  if (merge) QCOMPARE(ReadFile(out + "/theirs.txt"), "theirs");

  // Done again: the draft in its place, the old file in the trash again;
  // and undone again.
  const auto redone = AwaitAnswering(ops, ops.Redo().id, FileOpAnswer::Cancel);
  QVERIFY2(redone.Ok(), qPrintable(Why(redone)));
  QCOMPARE(ReadFile(out + "/doc.odt"), "this year's draft");
  const auto again = AwaitAnswering(ops, ops.Undo().id, FileOpAnswer::Cancel);
  QVERIFY2(again.Ok(), qPrintable(Why(again)));
  QCOMPARE(ReadFile(out + "/doc.odt"), old);
}

void TestFaithful::replaceWithoutATrashSaysSo_data() {
  QTest::addColumn<QString>("disk");
  QTest::newRow("tmpfs whose trash is taken") << "tmpfs";
  QTest::newRow("seam") << "seam";
}

void TestFaithful::replaceWithoutATrashSaysSo() {
  QFETCH(QString, disk);
  QString why;
  const auto other = MakeOtherDisk(disk, &why);
  NEED_DISK(other, why);
  // The disk's trash folder cannot be made: a file holds its name.
  const QByteArray uid = QByteArray::number(uint(::getuid()));
  WriteFile(other->path + "/.Trash-" + uid, "not a folder");
  QTemporaryDir src, home;
  WriteFile(Raw(src) + "/a.txt", "new");
  WriteFile(other->path + "/a.txt", "old");
  TTestAnswerer answerer({{FileOpAnswer::Replace, false}});
  const auto result = RunOp(MakeRequest(FileOpKind::Copy, {Raw(src) + "/a.txt"}, other->path),
                            answerer, other->fs, nullptr, Raw(home) + "/Trash");
  QVERIFY2(result.Ok(), qPrintable(Why(result)));
  QCOMPARE(answerer.Asked().size(), 1);
  QVERIFY(answerer.Asked()[0].replaceDeletes);
  QVERIFY2(answerer.Asked()[0].message.contains(QStringLiteral("for good")),
           qPrintable(answerer.Asked()[0].message));
  QCOMPARE(ReadFile(other->path + "/a.txt"), "new");
  QVERIFY(result.replaced.isEmpty());
}

void TestFaithful::stoppedHalfWayEveryFileIsWholeAndUndoes_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("disk");
  QTest::newRow("move to tmpfs") << int(FileOpKind::Move) << "tmpfs";
  QTest::newRow("move through the seam") << int(FileOpKind::Move) << "seam";
  QTest::newRow("copy") << int(FileOpKind::Copy) << "same";
}

// 220 photos moved to a stick, cancelled half-way: each photo is whole on
// one side only, the result says how many went, and undo brings them back.
void TestFaithful::stoppedHalfWayEveryFileIsWholeAndUndoes() {
  QFETCH(int, kind);
  QFETCH(QString, disk);
  QString why;
  const auto other = MakeOtherDisk(disk, &why);
  NEED_DISK(other, why);
  QTemporaryDir src;
  const auto album = Album(220);
  MakeAlbum(Raw(src) + "/album", album);
  const QByteArray from = Raw(src) + "/album", to = other->path + "/album";
  JobControl control;
  std::atomic<int> files{0};
  other->fs->onData = [&](qint64) {
    if (++files == 110) control.Cancel();
  };
  TTestAnswerer answerer;
  const auto result =
      RunOp(MakeRequest(FileOpKind(kind), {from}, other->path), answerer, other->fs, &control);
  QVERIFY(result.cancelled);
  QCOMPARE(result.itemsTotal, qint64(220));
  int there = 0;
  for (auto it = album.cbegin(); it != album.cend(); ++it) {
    const bool atSource = ReadFile(from + '/' + it.key()) == it.value();
    const bool atTarget = ReadFile(to + '/' + it.key()) == it.value();
    there += atTarget;
    // A move leaves each file on exactly one side; a copy keeps them all.
    if (FileOpKind(kind) == FileOpKind::Move)
      QVERIFY2(atSource != atTarget, it.key().constData());
    else
      QVERIFY2(atSource, it.key().constData());
  }
  QVERIFY2(there >= 50 && there < 220, qPrintable(QString::number(there)));
  QCOMPARE(result.itemsDone, qint64(there));
  QVERIFY(!HasTemporaries(to));
  // The folder has its own mode, also though the job stopped early.
  QCOMPARE(StatOf(to).st_mode & 07777, mode_t(0750));

  UndoStack history;
  history.Record(result);
  QVERIFY(history.CanUndo());
  std::optional<UndoStack::Entry> undo = history.TakeUndo();
  TTestAnswerer none;
  const auto undone = RunOp(undo->request, none, other->fs);
  QVERIFY2(undone.Ok(), qPrintable(Why(undone)));
  // Moved back across disks: counted file by file, as it goes.
  if (FileOpKind(kind) == FileOpKind::Move) QCOMPARE(undone.itemsTotal, qint64(there));
  for (auto it = album.cbegin(); it != album.cend(); ++it)
    QVERIFY2(ReadFile(from + '/' + it.key()) == it.value(), it.key().constData());
  // What the move made for its part goes with it; a copy's part is in the trash.
  QVERIFY(!Exists(to));
}

void TestFaithful::killedMoveAcrossDisksLosesNothing_data() {
  QTest::addColumn<QString>("point");
  QTest::newRow("mid-copy") << "data";
  QTest::newRow("at the flush, before sources go") << "sync";
}

void TestFaithful::killedMoveAcrossDisksLosesNothing() {
  QFETCH(QString, point);
  QTemporaryDir src, dst, state;
  const auto album = Album(60);
  MakeAlbum(Raw(src) + "/album", album);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FAITHFUL_CHILD_MOVE", src.path() + "/album\n" + dst.path() + '\n' + point);
  env.insert("XDG_STATE_HOME", state.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(child.waitForStarted());
  // The child says when it holds.
  QVERIFY(child.waitForReadyRead(20000));
  QCOMPARE(child.readLine().trimmed(), QByteArray("holding"));
  ::kill(pid_t(child.processId()), SIGKILL);
  QVERIFY(child.waitForFinished());
  // Every photo is whole where it was.
  for (auto it = album.cbegin(); it != album.cend(); ++it)
    QVERIFY2(ReadFile(Raw(src) + "/album/" + it.key()) == it.value(), it.key().constData());
}

// Files written without a name until whole: a kill mid-file leaves no
// trace at all, not even a temporary for the next start to remove.
void TestFaithful::killedCopyLeavesNothingBehind() {
  QTemporaryDir src, dst, state;
  WriteFile(Raw(src) + "/big.bin", QByteArray(16 << 20, 'k'));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FAITHFUL_CHILD_MOVE", src.path() + "/big.bin\n" + dst.path() + "\ncopy");
  env.insert("XDG_STATE_HOME", state.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(child.waitForStarted());
  QVERIFY(child.waitForReadyRead(20000));
  QCOMPARE(child.readLine().trimmed(), QByteArray("holding"));
  ::kill(pid_t(child.processId()), SIGKILL);
  QVERIFY(child.waitForFinished());
  QCOMPARE(Names(Raw(dst)), QByteArrayList{});
}

void TestFaithful::fileChangedWhileCopiedIsAsked_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("answer");
  QTest::newRow("grows, skip") << "append" << int(FileOpAnswer::Skip);
  QTest::newRow("grows, retry") << "append" << int(FileOpAnswer::Retry);
  QTest::newRow("rewritten in place, skip") << "rewrite" << int(FileOpAnswer::Skip);
  QTest::newRow("rewritten in place, retry") << "rewrite" << int(FileOpAnswer::Retry);
}

void TestFaithful::fileChangedWhileCopiedIsAsked() {
  QFETCH(QString, change);
  QFETCH(int, answer);
  QTemporaryDir src, dst;
  const QByteArray path = Raw(src) + "/recording.wav";
  WriteFile(path, QByteArray(4 << 20, 'r'));
  // An old time, so that a write now shows in it.
  SetNsTimes(path, 0);
  auto fs = std::make_shared<TFaultyFs>();
  std::atomic<bool> changed{false};
  fs->onData = [&](qint64) {
    if (changed.exchange(true)) return;
    // Another program writes to it while the copy reads.
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (change == QLatin1String("append"))
      QCOMPARE(::pwrite(fd, "more", 4, 4 << 20), ssize_t(4));
    else
      QCOMPARE(::pwrite(fd, "R", 1, 3 << 20), ssize_t(1));
    ::close(fd);
  };
  TTestAnswerer answerer({{FileOpAnswer(answer), false}});
  const auto result = RunOp(MakeRequest(FileOpKind::Copy, {path}, Raw(dst)), answerer, fs);
  QCOMPARE(answerer.Asked().size(), 1);
  QCOMPARE(answerer.Asked()[0].kind, FileOpQuestion::Error);
  QVERIFY2(
      answerer.Asked()[0].message.contains(QStringLiteral("changed while it was being copied")),
      qPrintable(answerer.Asked()[0].message));
  if (FileOpAnswer(answer) == FileOpAnswer::Skip) {
    QCOMPARE(result.errors.size(), 1);
    QVERIFY(Names(Raw(dst)).isEmpty());  // nothing torn, not even a temporary
  } else {
    QVERIFY2(result.Ok(), qPrintable(Why(result)));
    QVERIFY(ReadFile(Raw(dst) + "/recording.wav") == ReadFile(path));
  }
}

// The child of killedMoveAcrossDisksLosesNothing: moves the album to a
// folder that stands for another disk and holds still at the given point,
// until it is killed.
static int RunHeldMove(const QByteArray& job) {
  const QList<QByteArray> parts = job.split('\n');
  auto fs = std::make_shared<TFaultyFs>();
  const bool copy = parts[2] == "copy";  // a copy on one disk, else a move to another
  if (!copy) fs->otherDisk = parts[1];
  const auto hold = [] {
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) ::pause();
  };
  std::atomic<int> files{0};
  if (parts[2] == "sync") {
    fs->onSync = hold;
  } else if (copy) {
    fs->onData = [&](qint64) { hold(); };
  } else {
    fs->onData = [&](qint64) {
      if (++files == 30) hold();
    };
  }
  FileOpEnv env;
  env.fs = fs;
  RunFileOperation(MakeRequest(copy ? FileOpKind::Copy : FileOpKind::Move, {parts[0]}, parts[1]),
                   env);
  return 0;
}

static std::optional<int> HeldMoveChild() {
  if (!qEnvironmentVariableIsSet("FAITHFUL_CHILD_MOVE")) return std::nullopt;
  return RunHeldMove(qgetenv("FAITHFUL_CHILD_MOVE"));
}

#include "TestMain.h"
HEXAPANE_TEST_HELPER_PROCESS(HeldMoveChild)
// Before any thread starts: the tmpfs rows mount in a namespace of their own.
HEXAPANE_TEST_BEFORE_APPLICATION(EnterPrivateMounts)
HEXAPANE_TEST_MAIN(TestFaithful)

#include "tst_faithful.moc"
