// An archive opens as a folder (GVfs's archive backend, on a private
// session): opened from its folder, listed, and a file copied out of it
// byte for byte; Extract Here copies all of it out into a folder beside it.
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "GvfsSession.h"
#include "LocationWaits.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {
class NoUser : public PaneUser {
 public:
  bool Confirm(const QString&, const QString&) override { return false; }
};
}  // namespace

class TestArchives : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void opensAsAFolderAndCopiesOut_data();
  void opensAsAFolderAndCopiesOut();
  void extractHere_data();
  void extractHere();

 private:
  void AddArchives();
  // An archive `name` of readme.txt and inner/picture.raw (picture_) made
  // in `dir` by the row's command; false when that could not be.
  bool MakeArchive(const QTemporaryDir& dir, const QString& name, const QStringList& command);

  std::unique_ptr<GvfsSession> session_;
  QByteArray picture_;
};

void TestArchives::initTestCase() {
  session_ = std::make_unique<GvfsSession>();
  if (!session_->Problem().isEmpty()) QSKIP(qPrintable(session_->Problem()));
  if (!QFile::exists(QStringLiteral("/usr/libexec/gvfsd-archive")))
    QSKIP("GVfs's archive backend is not installed (gvfs-backends)");
}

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

bool TestArchives::MakeArchive(const QTemporaryDir& dir, const QString& name,
                               const QStringList& command) {
  const QByteArray base = QFile::encodeName(dir.path());
  QDir().mkpath(dir.filePath("src/inner"));
  picture_ = QByteArray(300000, '\0');
  for (qsizetype i = 0; i < picture_.size(); ++i) picture_[i] = char(i * 131 % 251);
  WriteFile(base + "/src/inner/picture.raw", picture_);
  WriteFile(base + "/src/readme.txt", "read me\n");
  QStringList args = command.mid(1);
  args.replaceInStrings(QStringLiteral("%a"), dir.filePath(name));
  QProcess p;
  p.setWorkingDirectory(dir.filePath("src"));
  p.start(command.first(), args);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestArchives::opensAsAFolderAndCopiesOut_data() {
  AddArchives();
}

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
  QTRY_VERIFY_WITH_TIMEOUT(!pane.Model()->IsLoading() && pane.Model()->rowCount() == 2, 10000);
  // Opened like a folder, from the folder that holds it.
  const QModelIndex archive = pane.Model()->IndexOfName(name.toUtf8());
  QVERIFY(archive.isValid());
  commands.Open(archive);
  QCOMPARE(pane.Folder(), TNamespace::FromUri(ArchiveUriForPath(base + '/' + name.toUtf8())));
  QTRY_COMPARE_WITH_TIMEOUT(
      [&] {
        QStringList n = RowNames(*pane.Model());
        n.sort();
        return n;
      }(),
      (QStringList{"inner", "readme.txt"}), 20000);
  commands.Open(pane.Model()->IndexOfName("inner"));
  QTRY_COMPARE_WITH_TIMEOUT(RowNames(*pane.Model()), QStringList{"picture.raw"}, 20000);
  QCOMPARE(pane.Model()->index(0, 1).data(FolderModel::SizeRole).toLongLong(), picture_.size());

  QTemporaryDir out;
  QSignalSpy done(&ops, &FileOperations::finished);
  ops.Copy({pane.Folder().Child("picture.raw").RawPath()}, QFile::encodeName(out.path()));
  QVERIFY(done.wait(20000));
  const auto result = done.last().at(1).value<FileOpResult>();
  QVERIFY2(result.Ok(), qPrintable(result.errors.join(u'\n')));
  QCOMPARE(ReadAll(QFile::encodeName(out.path()) + "/picture.raw"), picture_);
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
  const QByteArray folder = base + '/' + ArchiveStem(name.toUtf8());
  QCOMPARE(ReadAll(folder + "/readme.txt"), QByteArray("read me\n"));
  QCOMPARE(ReadAll(folder + "/inner/picture.raw"), picture_);
  QCOMPARE(QDir(QFile::decodeName(folder))
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           (QStringList{"inner", "readme.txt"}));
  QTRY_VERIFY_WITH_TIMEOUT(pane.Model()->IndexOfName(ArchiveStem(name.toUtf8())).isValid(), 10000);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
