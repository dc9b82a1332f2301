// An archive opens as a folder (GVfs's archive backend, on a private
// session): opened from its folder, listed, and a file copied out of it
// byte for byte; Extract Here copies all of it out into a folder beside it;
// Compress makes one (libarchive) that reads back the same, or nothing at
// all when it is stopped.
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "GvfsSession.h"
#include "LocationWaits.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Names.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {
// Answers no to each question, so a command that asks first neither waits for a person nor goes
// ahead.
class NoUser : public PaneUser {
 public:
  bool Confirm(const QString&, const QString&) override { return false; }
};
}  // namespace

// The tests drive the pane's commands as a user would: browse to a folder, wait for its rows,
// select or open an item, then wait for FileOperations::finished and compare bytes on disk with
// picture_. The cancel test is the exception and calls FileOperations directly.
class TestArchives : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void opensAsAFolderAndCopiesOut_data();
  void opensAsAFolderAndCopiesOut();
  void extractHere_data();
  void extractHere();
  void compressReadsBackTheSame_data();
  void compressReadsBackTheSame();
  void stoppedCompressLeavesNothing();

 private:
  void AddArchives();
  // src/readme.txt and src/inner/picture.raw (picture_) in `dir`.
  void MakeTree(const QTemporaryDir& dir);
  // Runs the item menu's Extract Here on `archive` (in its folder, shown by
  // a pane of its own) and waits for it; false when it did not end well.
  bool ExtractHereAndWait(const QByteArray& archive);
  // An archive `name` of readme.txt and inner/picture.raw (picture_) made
  // in `dir` by the row's command; false when that could not be.
  bool MakeArchive(const QTemporaryDir& dir, const QString& name, const QStringList& command);

  // Made once in initTestCase and kept for the whole run, since the tests open archives through
  // its bus.
  std::unique_ptr<GvfsSession> session_;
  // The bytes MakeTree wrote last, which the tests compare with what comes out of the archive.
  QByteArray picture_;
};

// A skip here skips the whole class, so a machine without the session or the archive backend
// reports no failures. The session comes first because its bus address must be in place before GIO
// is used.
void TestArchives::initTestCase() {
  session_ = std::make_unique<GvfsSession>();
  if (!session_->Problem().isEmpty()) QSKIP(qPrintable(session_->Problem()));
  if (!QFile::exists(QStringLiteral("/usr/libexec/gvfsd-archive")))
    QSKIP("GVfs's archive backend is not installed (gvfs-backends)");
}

// The rows shared by the opening and the extracting test, so both run on the same three formats.
void TestArchives::AddArchives() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("command");  // run in the files' folder; %a: the archive
  QTest::newRow("tar.gz") << QStringLiteral("photos.tar.gz")
                          << QStringList{"tar", "czf", "%a", "readme.txt", "inner"};
  QTest::newRow("tar") << QStringLiteral("plain.tar")
                       << QStringList{"tar", "cf", "%a", "readme.txt", "inner"};
  QTest::newRow("zip") << QStringLiteral("Packed.zip")
                       << QStringList{"zip", "-q", "-r", "%a", "readme.txt", "inner"};
}

void TestArchives::MakeTree(const QTemporaryDir& dir) {
  const QByteArray base = QFile::encodeName(dir.path());
  QDir().mkpath(dir.filePath("src/inner"));
  picture_ = QByteArray(300000, '\0');
  // The values run 0, 131, 11, 142 and so on, and repeat after 251 bytes. As 251 does not divide
  // the usual power-of-two block sizes, a block that is lost, repeated or misplaced changes the
  // content and is caught by the comparison.
  for (qsizetype i = 0; i < picture_.size(); ++i) picture_[i] = char(i * 131 % 251);
  WriteFile(base + "/src/inner/picture.raw", picture_);
  WriteFile(base + "/src/readme.txt", "read me\n");
}

// The command runs inside src, so the entries are readme.txt and inner without a leading src/. The
// archive is written one level up, beside src: it cannot pack itself, and the folder then has
// exactly two items, which the tests wait for.
bool TestArchives::MakeArchive(const QTemporaryDir& dir, const QString& name,
                               const QStringList& command) {
  MakeTree(dir);
  QStringList args = command.mid(1);
  // The first word of the row is the program, the rest its arguments; "%a" becomes the archive's
  // full path.
  args.replaceInStrings(QStringLiteral("%a"), dir.filePath(name));
  QProcess p;
  p.setWorkingDirectory(dir.filePath("src"));
  p.start(command.first(), args);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestArchives::opensAsAFolderAndCopiesOut_data() {
  AddArchives();
}

// Goes in through the pane (folder, archive, inner folder), then copies the picture out with
// FileOperations, using the address the pane arrived at.
void TestArchives::opensAsAFolderAndCopiesOut() {
  QFETCH(QString, name);
  QFETCH(QStringList, command);
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  QVERIFY(MakeArchive(dir, name, command));

  FileOperations ops;
  SetProgramFileOperations(&ops);
  PaneController pane;
  PaneCommands commands(&pane);
  NoUser user;
  commands.SetUser(&user);
  pane.BrowseTo(TNamespace::FromPath(base));
  pane.SetActive(true);
  // The two rows are src and the archive. IndexOfName below needs them listed, or it would have
  // nothing to find.
  QTRY_VERIFY_WITH_TIMEOUT(!pane.Model()->IsLoading() && pane.Model()->rowCount() == 2, 10000);
  // Opened like a folder, from the folder that holds it.
  const QModelIndex archive = pane.Model()->IndexOfName(name.toUtf8());
  QVERIFY(archive.isValid());
  commands.Open(archive);
  // Checked without waiting: the pane's folder changes within Open(), while the rows arrive later.
  QCOMPARE(pane.Folder(), TNamespace::FromUri(ArchiveUriForPath(base + '/' + name.toUtf8())));
  // The lambda is run again at each try, so it sees rows as they come in. Names are sorted because
  // the pane's own order is not what is tested.
  QTRY_COMPARE_WITH_TIMEOUT(
      [&] {
        QStringList n = RowNames(*pane.Model());
        n.sort();
        return n;
      }(),
      (QStringList{"inner", "readme.txt"}), 20000);
  commands.Open(pane.Model()->IndexOfName("inner"));
  QTRY_COMPARE_WITH_TIMEOUT(RowNames(*pane.Model()), QStringList{"picture.raw"}, 20000);
  // The size shown for the entry is that of the unpacked file, not of its compressed form.
  QCOMPARE(pane.Model()->index(0, 1).data(FolderModel::SizeRole).toLongLong(), picture_.size());

  QTemporaryDir out;
  // The spy is connected before the copy starts, so an early finish is counted too.
  QSignalSpy done(&ops, &FileOperations::finished);
  ops.Copy({pane.Folder().Child("picture.raw").RawPath()}, QFile::encodeName(out.path()));
  QVERIFY(done.wait(20000));
  const auto result = done.last().at(1).value<FileOpResult>();
  QVERIFY2(result.Ok(), qPrintable(result.errors.join(u'\n')));
  QCOMPARE(ReadAll(QFile::encodeName(out.path()) + "/picture.raw"), picture_);
  // `ops` lives on this stack, so the program-wide pointer is cleared before it goes.
  SetProgramFileOperations(nullptr);
}

void TestArchives::extractHere_data() {
  AddArchives();
}

void TestArchives::extractHere() {
  QFETCH(QString, name);
  QFETCH(QStringList, command);
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  QVERIFY(MakeArchive(dir, name, command));
  FileOperations ops;
  SetProgramFileOperations(&ops);
  // A failed QVERIFY returns at once; the guard clears the pointer on that way out too. Declared
  // after `ops`, it runs before `ops` is destroyed.
  const auto reset = qScopeGuard([] { SetProgramFileOperations(nullptr); });
  PaneController pane;
  PaneCommands commands(&pane);
  NoUser user;
  commands.SetUser(&user);
  pane.BrowseTo(TNamespace::FromPath(base));
  pane.SetActive(true);
  QTRY_VERIFY_WITH_TIMEOUT(!pane.Model()->IsLoading() && pane.Model()->rowCount() == 2, 10000);
  pane.SelectItems({TNamespace::FromPath(base + "/src")});
  QVERIFY(!commands.CanExtract());  // a folder is no archive
  pane.SelectItems({TNamespace::FromPath(base + '/' + name.toUtf8())});
  QVERIFY(commands.CanExtract());
  QSignalSpy done(&ops, &FileOperations::finished);
  commands.ExtractHere();
  QVERIFY(done.wait(20000));
  const auto result = done.last().at(1).value<FileOpResult>();
  QVERIFY2(result.Ok(), qPrintable(result.refused + result.errors.join(u'\n')));
  // The files land in a new folder beside the archive, named by ArchiveStem.
  const QByteArray folder = base + '/' + ArchiveStem(name.toUtf8());
  QCOMPARE(ReadAll(folder + "/readme.txt"), QByteArray("read me\n"));
  QCOMPARE(ReadAll(folder + "/inner/picture.raw"), picture_);
  // Hidden entries are listed as well, so a leftover with a dot name would fail the comparison.
  QCOMPARE(QDir(QFile::decodeName(folder))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           (QStringList{"inner", "readme.txt"}));
  // The pane still shows the parent folder and is not told to reload; the new folder has to appear
  // there by itself.
  QTRY_VERIFY_WITH_TIMEOUT(pane.Model()->IndexOfName(ArchiveStem(name.toUtf8())).isValid(), 10000);
}

// Returns a bool because a QVERIFY in here would leave just this helper, and the test would go on.
// It sets a FileOperations of its own and clears the pointer at the end, so a caller must not
// count on its own being set afterwards.
bool TestArchives::ExtractHereAndWait(const QByteArray& archive) {
  FileOperations ops;
  SetProgramFileOperations(&ops);
  const auto reset = qScopeGuard([] { SetProgramFileOperations(nullptr); });
  PaneController pane;
  PaneCommands commands(&pane);
  NoUser user;
  commands.SetUser(&user);
  pane.BrowseTo(TNamespace::FromPath(ParentPath(archive)));
  pane.SetActive(true);
  // Waits for the archive's row and not for a number of rows, as the folder may hold other items.
  if (!QTest::qWaitFor([&] { return pane.Model()->IndexOfName(BaseName(archive)).isValid(); },
                       10000))
    return false;
  pane.SelectItems({TNamespace::FromPath(archive)});
  QSignalSpy done(&ops, &FileOperations::finished);
  commands.ExtractHere();
  // last() is reached only when a signal came, so the empty list is not read.
  return done.wait(20000) && done.last().at(1).value<FileOpResult>().Ok();
}

void TestArchives::compressReadsBackTheSame_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::newRow("zip") << QByteArray("bundle.zip");
  QTest::newRow("tar.gz") << QByteArray("bundle.tar.gz");
  QTest::newRow("tar.xz") << QByteArray("bundle.tar.xz");
  QTest::newRow("tar") << QByteArray("bundle.tar");
}

// Compresses twice under one name, checks the first archive is unchanged, then unpacks it again
// and compares the contents with the source files.
void TestArchives::compressReadsBackTheSame() {
  QFETCH(QByteArray, name);
  QTemporaryDir dir;
  MakeTree(dir);
  const QByteArray src = QFile::encodeName(dir.filePath("src"));
  FileOperations ops;
  SetProgramFileOperations(&ops);
  auto reset = qScopeGuard([] { SetProgramFileOperations(nullptr); });
  PaneController pane;
  PaneCommands commands(&pane);
  NoUser user;
  commands.SetUser(&user);
  pane.BrowseTo(TNamespace::FromPath(src));
  pane.SetActive(true);
  QTRY_VERIFY_WITH_TIMEOUT(!pane.Model()->IsLoading() && pane.Model()->rowCount() == 2, 10000);
  pane.SelectItems(
      {TNamespace::FromPath(src + "/readme.txt"), TNamespace::FromPath(src + "/inner")});
  QVERIFY(commands.CanCompress());
  // With two items selected, the suggested name comes from the folder that holds them, src.
  QCOMPARE(commands.SuggestedArchiveName(".zip"), QByteArray("src.zip"));
  QSignalSpy done(&ops, &FileOperations::finished);
  QVERIFY(commands.Compress(name));
  QVERIFY(done.wait(20000));
  FileOpResult result = done.last().at(1).value<FileOpResult>();
  QVERIFY2(result.Ok(), qPrintable(result.refused + result.errors.join(u'\n')));
  QCOMPARE(result.created, QList<QByteArray>{src + '/' + name});
  // A name taken: the next archive is numbered, the first left alone.
  const QByteArray first = ReadAll(src + '/' + name);
  QVERIFY(commands.Compress(name));
  QVERIFY(done.wait(20000));
  result = done.last().at(1).value<FileOpResult>();
  // The second archive gets the name NumberedName makes for number 2, in the same folder.
  QCOMPARE(result.created, QList<QByteArray>{src + '/' + NumberedName(name, 2, false)});
  QCOMPARE(ReadAll(src + '/' + name), first);
  // Nothing half-written is left beside them.
  for (const QString& entry : QDir(QFile::decodeName(src)).entryList(QDir::Hidden | QDir::Files))
    QVERIFY2(!entry.endsWith(QStringLiteral(".part")), qPrintable(entry));
  // The pointer is cleared by hand here, before ExtractHereAndWait sets another, so the guard has
  // nothing left to do.
  reset.dismiss();
  SetProgramFileOperations(nullptr);

  // Read back through GVfs, as any archive: the same bytes.
  QVERIFY(ExtractHereAndWait(src + '/' + name));
  const QByteArray out = src + '/' + ArchiveStem(name);
  QCOMPARE(ReadAll(out + "/readme.txt"), QByteArray("read me\n"));
  QCOMPARE(ReadAll(out + "/inner/picture.raw"), picture_);
}

// Cancels a compression that is known to be under way and checks that the folder holds the source
// file and nothing more.
void TestArchives::stoppedCompressLeavesNothing() {
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  {
    // Sparse: large to read, nothing to make.
    QFile f(dir.filePath(QStringLiteral("large.bin")));
    // 4 << 30 is 4 GiB, which does not fit in an int, hence the qint64.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(4) << 30));
  }
  FileOperations ops;
  // Frequent reports, so that the test sees the work begin long before the file is read through.
  ops.SetProgressInterval(10);
  FileOpRequest request;
  request.kind = FileOpKind::Compress;
  request.sources = {base + "/large.bin"};
  request.destDir = base;
  request.newName = "large.zip";
  QSignalSpy progress(&ops, &FileOperations::progressed);
  QSignalSpy done(&ops, &FileOperations::finished);
  const quint64 id = ops.Start(request);
  // Bytes must have been read before the cancel; a cancel before the start would not show that a
  // partly written archive is removed.
  QTRY_VERIFY_WITH_TIMEOUT(
      !progress.isEmpty() && progress.last().at(1).value<FileOpProgress>().bytesDone > 0, 20000);
  ops.Cancel(id);
  QVERIFY(done.wait(20000));
  QVERIFY(done.last().at(1).value<FileOpResult>().cancelled);
  // Hidden files count too, so a partial archive under a dot name would be seen.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot),
           QStringList{"large.bin"});
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
