// An archive opens as a folder (GVfs's archive backend, on a private
// session): opened from its folder, listed, and a file copied out of it
// byte for byte.
#include <QDir>
#include <QProcess>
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

 private:
  std::unique_ptr<GvfsSession> session_;
};

void TestArchives::initTestCase() {
  session_ = std::make_unique<GvfsSession>();
  if (!session_->Problem().isEmpty()) QSKIP(qPrintable(session_->Problem()));
  if (!QFile::exists(QStringLiteral("/usr/libexec/gvfsd-archive")))
    QSKIP("GVfs's archive backend is not installed (gvfs-backends)");
}

void TestArchives::opensAsAFolderAndCopiesOut_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("tarOptions");
  QTest::newRow("tar.gz") << QStringLiteral("photos.tar.gz") << QStringList{"czf"};
  QTest::newRow("tar") << QStringLiteral("plain.tar") << QStringList{"cf"};
}

void TestArchives::opensAsAFolderAndCopiesOut() {
  QFETCH(QString, name);
  QFETCH(QStringList, tarOptions);
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  QDir().mkpath(dir.filePath("src/inner"));
  QByteArray bytes(300000, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);
  WriteFile(base + "/src/inner/picture.raw", bytes);
  WriteFile(base + "/src/readme.txt", "read me\n");
  QProcess tar;
  tar.start(QStringLiteral("tar"),
            tarOptions +
                QStringList{dir.filePath(name), "-C", dir.filePath("src"), "readme.txt", "inner"});
  QVERIFY(tar.waitForFinished(30000) && tar.exitCode() == 0);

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
  QCOMPARE(pane.Model()->index(0, 1).data(FolderModel::SizeRole).toLongLong(), bytes.size());

  QTemporaryDir out;
  QSignalSpy done(&ops, &FileOperations::finished);
  ops.Copy({pane.Folder().Child("picture.raw").RawPath()}, QFile::encodeName(out.path()));
  QVERIFY(done.wait(20000));
  const auto result = done.last().at(1).value<FileOpResult>();
  QVERIFY2(result.Ok(), qPrintable(result.errors.join(u'\n')));
  QCOMPARE(ReadAll(QFile::encodeName(out.path()) + "/picture.raw"), bytes);
  SetProgramFileOperations(nullptr);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
