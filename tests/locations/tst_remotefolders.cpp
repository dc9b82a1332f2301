// Folders on a server, beside the same work on a local folder: an SSH
// server and a Samba server of the test's own on 127.0.0.1, reached
// through GVfs's SFTP and SMB backends on a private session. Listing, navigating and sorting,
// copies in and out, rename and delete, trash where the place has one, a server that stops
// answering in the middle of a listing and of a copy, a wrong password and a server whose host key
// is not known yet.
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "GvfsSession.h"
#include "LocationWaits.h"
#include "SmbServer.h"
#include "SshServer.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/locations/LocationWatch.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {

class ScriptedUser : public PaneUser {
 public:
  bool confirm = true;
  QStringList passwords;  // given in turn; then the person cancels
  int passwordAsks = 0;
  QString lastPasswordMessage;
  QString answer;  // the choice given to a question by its text; none: cancelled
  QStringList questions;
  int AskMountChoice(const QString& message, const QStringList& choices) override {
    questions << message;
    return int(choices.indexOf(answer));
  }
  bool Confirm(const QString&, const QString&) override { return confirm; }
  MountPasswordReply AskMountPassword(const MountPasswordRequest& request) override {
    lastPasswordMessage = request.message;
    MountPasswordReply reply;
    if (passwords.isEmpty() && request.anonymousAllowed) {
      reply.given = reply.anonymous = true;  // a guest share
    } else if (passwordAsks < passwords.size()) {
      reply.given = true;
      reply.user = request.user;
      reply.password = passwords[passwordAsks];
    }
    ++passwordAsks;
    return reply;
  }
};

}  // namespace

class TestRemoteFolders : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();
  void listsSortsAndNavigates_data();
  void listsSortsAndNavigates();
  void copiesInAndOut_data();
  void copiesInAndOut();
  void renamesAndDeletes_data();
  void renamesAndDeletes();
  void trashWhereThePlaceHasOne_data();
  void trashWhereThePlaceHasOne();
  void deadServerDuringAListing_data();
  void deadServerDuringAListing();
  void deadServerDuringACopy();
  void wrongPasswordIsAskedAgain();
  void pollingFollowsAFolderWithoutAMonitor();
  void unknownHostKeyIsAsked_data();
  void unknownHostKeyIsAsked();

 private:
  void AddPlaces();
  void SkipMissingServer(const QString& kind);
  // The fixture folder as the row's kind of location names it.
  TNamespace Folder(const QString& kind, const QByteArray& sub = {}) const;
  QByteArray Local(const QByteArray& name) const { return tree_ + '/' + name; }
  void Show(const TNamespace& folder);
  int RowOf(const QString& shown) const;
  FileOpResult Run(quint64 id, int ms = 30000);

  std::unique_ptr<SshServer> ssh_;
  std::unique_ptr<SmbServer> smb_;
  // GVfs's ssh skips the host-key check on loopback addresses: its ssh is
  // a wrapper of the test's own that, while sshConfig_ exists, gives it
  // a host key alias (which the check cannot skip) and known hosts of the
  // test's own.
  QTemporaryDir sshClient_;
  QString sshConfig_;
  std::unique_ptr<GvfsSession> session_;
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray tree_;
  std::unique_ptr<FileOperations> ops_;
  std::unique_ptr<PaneController> pane_;
  std::unique_ptr<PaneCommands> commands_;
  ScriptedUser user_;
};

void TestRemoteFolders::initTestCase() {
  ssh_ = std::make_unique<SshServer>();
  if (!ssh_->Problem().isEmpty()) QSKIP(qPrintable(ssh_->Problem()));
  const QString ssh = QStandardPaths::findExecutable(QStringLiteral("ssh"));
  QVERIFY(!ssh.isEmpty());  // SshServer needs it too
  sshConfig_ = sshClient_.filePath(QStringLiteral("config"));
  const QString wrapper = sshClient_.filePath(QStringLiteral("ssh"));
  {
    QFile f(wrapper);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n"
                           "if [ -f '%1' ]; then exec '%2' -F '%1' \"$@\"; fi\n"
                           "exec '%2' \"$@\"\n")
                .arg(sshConfig_, ssh)
                .toUtf8());
  }
  QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("PATH", QFile::encodeName(sshClient_.path()) + ':' + qgetenv("PATH"));
  session_ = std::make_unique<GvfsSession>();
  if (!session_->Problem().isEmpty()) QSKIP(qPrintable(session_->Problem()));
  smb_ = std::make_unique<SmbServer>();
  PaneController::SetSlowListingNotice(500);
}

void TestRemoteFolders::cleanupTestCase() {
  session_.reset();
  smb_.reset();
  ssh_.reset();
}

void TestRemoteFolders::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  tree_ = QFile::encodeName(dir_->path());
  WriteFile(Local("a.txt"), "0123456789");
  WriteFile(Local("b c.txt"), QByteArray(3000, 'b'));
  WriteFile(Local("ünï.txt"), QByteArray(200, 'u'));
  QDir().mkpath(dir_->filePath(QStringLiteral("sub")));
  WriteFile(Local("sub/inner.txt"), "inner");
  ops_ = std::make_unique<FileOperations>();
  ops_->SetHomeTrash(session_->HomeTrash());
  SetProgramFileOperations(ops_.get());
  pane_ = std::make_unique<PaneController>();
  commands_ = std::make_unique<PaneCommands>(pane_.get());
  user_ = ScriptedUser();
  commands_->SetUser(&user_);
}

void TestRemoteFolders::cleanup() {
  ssh_->Continue();
  smb_->Continue();
  commands_.reset();
  pane_.reset();
  SetProgramFileOperations(nullptr);
  ops_.reset();
  dir_.reset();
}

void TestRemoteFolders::AddPlaces() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("local") << QStringLiteral("local");
  QTest::newRow("sftp") << QStringLiteral("sftp");
  QTest::newRow("smb") << QStringLiteral("smb");
}

void TestRemoteFolders::SkipMissingServer(const QString& kind) {
  if (kind == QLatin1String("smb") && !smb_->Problem().isEmpty())
    QSKIP(qPrintable(smb_->Problem()));
}

TNamespace TestRemoteFolders::Folder(const QString& kind, const QByteArray& sub) const {
  const QByteArray path = sub.isEmpty() ? tree_ : tree_ + '/' + sub;
  if (kind == QLatin1String("local")) return TNamespace::FromPath(path);
  return TNamespace::FromUri(kind == QLatin1String("smb") ? smb_->Uri(path) : ssh_->Uri(path));
}

void TestRemoteFolders::Show(const TNamespace& folder) {
  pane_->BrowseTo(folder);
  pane_->SetActive(true);
  // A server's first listing connects first (with the agent's key: nothing
  // is asked), then lists.
  QTRY_VERIFY_WITH_TIMEOUT(!pane_->Model()->IsLoading() && pane_->Model()->rowCount() > 0, 30000);
}

int TestRemoteFolders::RowOf(const QString& shown) const {
  const FolderModel* m = pane_->Model();
  for (int row = 0; row < m->rowCount(); ++row)
    if (m->index(row, 0).data().toString() == shown) return row;
  return -1;
}

FileOpResult TestRemoteFolders::Run(quint64 id, int ms) {
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  QElapsedTimer clock;
  clock.start();
  while (ops_->IsRunning(id) && clock.elapsed() < ms) done.wait(50);
  for (const QList<QVariant>& call : done)
    if (call.at(0).toULongLong() == id) return call.at(1).value<FileOpResult>();
  FileOpResult none;
  none.refused = QStringLiteral("did not finish");
  return none;
}

void TestRemoteFolders::listsSortsAndNavigates_data() {
  AddPlaces();
}

void TestRemoteFolders::listsSortsAndNavigates() {
  QFETCH(QString, kind);
  SkipMissingServer(kind);
  Show(Folder(kind));
  QStringList names = RowNames(*pane_->Model());
  names.sort();
  QCOMPARE(names, (QStringList{"a.txt", "b c.txt", "sub", "ünï.txt"}));
  pane_->SortTree(1, sdDescending);
  QTRY_COMPARE(RowNames(*pane_->Model()),
               (QStringList{"sub", "b c.txt", "ünï.txt", "a.txt"}));  // folders first
  QCOMPARE(pane_->Model()->index(RowOf("b c.txt"), 1).data(FolderModel::SizeRole).toLongLong(),
           3000);
  commands_->Open(pane_->Model()->index(RowOf("sub"), 0));
  QCOMPARE(pane_->Folder(), Folder(kind, "sub"));
  QTRY_COMPARE_WITH_TIMEOUT(RowNames(*pane_->Model()), QStringList{"inner.txt"}, 20000);
  QVERIFY(pane_->BrowseUp());
  QCOMPARE(pane_->Folder(), Folder(kind));
  QTRY_COMPARE_WITH_TIMEOUT(pane_->SelectedItems(), QList<TNamespace>{Folder(kind, "sub")}, 20000);
}

void TestRemoteFolders::copiesInAndOut_data() {
  AddPlaces();
}

void TestRemoteFolders::copiesInAndOut() {
  QFETCH(QString, kind);
  SkipMissingServer(kind);
  QTemporaryDir outside;
  const QByteArray elsewhere = QFile::encodeName(outside.path());
  QByteArray big(2 * 1024 * 1024 + 17, '\0');
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 3);
  WriteFile(elsewhere + "/in.bin", big);
  Show(Folder(kind));
  // In: from a local folder into the place.
  FileOpResult in = Run(ops_->Copy({elsewhere + "/in.bin"}, Folder(kind).RawPath()));
  QVERIFY2(in.Ok(), qPrintable(in.refused + in.errors.join(u'\n')));
  QCOMPARE(ReadAll(Local("in.bin")), big);
  // The pane follows (an SMB folder has no monitor: the pane lists it again
  // once the copy is done, which a loaded run with sanitizers takes a while for).
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("in.bin") >= 0, 30000);
  // Out: a file and a folder from the place into a local folder.
  FileOpResult out = Run(ops_->Copy(
      {Folder(kind).Child("b c.txt").RawPath(), Folder(kind).Child("sub").RawPath()}, elsewhere));
  QVERIFY2(out.Ok(), qPrintable(out.refused + out.errors.join(u'\n')));
  QCOMPARE(ReadAll(elsewhere + "/b c.txt"), QByteArray(3000, 'b'));
  QCOMPARE(ReadAll(elsewhere + "/sub/inner.txt"), QByteArray("inner"));
  // No temporary is left behind.
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Hidden | QDir::Files).filter(".part"), QStringList());
}

void TestRemoteFolders::renamesAndDeletes_data() {
  AddPlaces();
}

void TestRemoteFolders::renamesAndDeletes() {
  QFETCH(QString, kind);
  SkipMissingServer(kind);
  Show(Folder(kind));
  QVERIFY(
      commands_->Rename(pane_->Model()->index(RowOf("a.txt"), 0), QStringLiteral("renamed.txt")));
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QFile::decodeName(Local("renamed.txt"))), 20000);
  QVERIFY(!QFile::exists(QFile::decodeName(Local("a.txt"))));
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("renamed.txt") >= 0 && RowOf("a.txt") < 0, 30000);
  pane_->SelectItems({Folder(kind).Child("sub")});
  QCOMPARE(pane_->SelectedCount(), 1);
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  commands_->Delete();
  QVERIFY(done.wait(20000));
  QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("sub"))));
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("sub") < 0, 30000);
}

void TestRemoteFolders::trashWhereThePlaceHasOne_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("hasTrash");
  QTest::newRow("local") << QStringLiteral("local") << true;
  QTest::newRow("sftp") << QStringLiteral("sftp") << false;
  QTest::newRow("smb") << QStringLiteral("smb") << false;
}

void TestRemoteFolders::trashWhereThePlaceHasOne() {
  QFETCH(QString, kind);
  QFETCH(bool, hasTrash);
  SkipMissingServer(kind);
  Show(Folder(kind));
  pane_->SelectItems({Folder(kind).Child("a.txt")});
  QSignalSpy said(commands_.get(), &PaneCommands::message);
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  commands_->Trash();
  QVERIFY(done.wait(20000));
  QCOMPARE(QFile::exists(QFile::decodeName(Local("a.txt"))), !hasTrash);
  if (!hasTrash) {
    QVERIFY(!said.isEmpty());
    QVERIFY2(said.last().at(0).toString().contains(QStringLiteral("no trash")),
             qPrintable(said.last().at(0).toString()));
  }
}

void TestRemoteFolders::deadServerDuringAListing_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("sftp") << QStringLiteral("sftp");
  QTest::newRow("smb") << QStringLiteral("smb");
}

void TestRemoteFolders::deadServerDuringAListing() {
  QFETCH(QString, kind);
  SkipMissingServer(kind);
  const bool smb = kind == QLatin1String("smb");
  const auto stop = [&] { smb ? smb_->Stop() : ssh_->Stop(); };
  const auto go = [&] { smb ? smb_->Continue() : ssh_->Continue(); };
  Show(Folder(kind));
  QSignalSpy said(pane_.get(), &PaneController::message);
  stop();
  // A folder not listed before: GVfs has to ask the server, which is silent.
  pane_->BrowseTo(Folder(kind, "sub"));
  QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty() && said.last().at(0).toString().contains("slow"), 10000);
  QVERIFY(pane_->Model()->IsLoading());
  // Everything else goes on meanwhile: a local folder lists in another pane.
  PaneController other;
  other.BrowseTo(TNamespace::FromPath(tree_));
  other.SetActive(true);
  QTRY_COMPARE_WITH_TIMEOUT(other.Model()->rowCount(), 4, 10000);
  QVERIFY(pane_->StopLoading());
  QVERIFY(!pane_->Model()->IsLoading());
  QVERIFY(said.last().at(0).toString().contains("stopped"));
  go();
  pane_->Refresh();
  QTRY_COMPARE_WITH_TIMEOUT(RowNames(*pane_->Model()), QStringList{"inner.txt"}, 30000);
}

void TestRemoteFolders::deadServerDuringACopy() {
  Show(Folder(QStringLiteral("sftp")));
  QTemporaryDir outside;
  const QByteArray source = QFile::encodeName(outside.path()) + "/large.bin";
  // Large enough that no loopback copy ends before the server is stopped
  // (its first progress can reach the test late); sparse, so it costs
  // nothing to make.
  constexpr qint64 kSize = qint64(1) << 30;
  {
    QFile f(QFile::decodeName(source));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(kSize));
  }
  ops_->SetProgressInterval(20);
  QSignalSpy progress(ops_.get(), &FileOperations::progressed);
  const quint64 id = ops_->Copy({source}, Folder(QStringLiteral("sftp")).RawPath());
  QTRY_VERIFY_WITH_TIMEOUT(
      !progress.isEmpty() && progress.last().at(1).value<FileOpProgress>().bytesDone > 0, 20000);
  ssh_->Stop();
  const qint64 stoppedAt = progress.last().at(1).value<FileOpProgress>().bytesDone;
  QVERIFY(ops_->IsRunning(id));
  ops_->Cancel(id);
  const FileOpResult result = Run(id, 15000);
  QVERIFY2(result.cancelled, qPrintable(result.refused + result.errors.join(u'\n')));
  QVERIFY(stoppedAt < kSize);
  ssh_->Continue();
  // No half file under the real name.
  QVERIFY(!QFile::exists(QFile::decodeName(Local("large.bin"))));
}

void TestRemoteFolders::wrongPasswordIsAskedAgain() {
  SshServer locked(SshServer::Auth::PasswordOnly);
  if (!locked.Problem().isEmpty()) QSKIP(qPrintable(locked.Problem()));
  user_.passwords = {QStringLiteral("wrong"), QStringLiteral("wrong again")};
  QSignalSpy said(commands_.get(), &PaneCommands::message);
  pane_->BrowseTo(TNamespace::FromUri(locked.Uri(tree_)));
  pane_->SetActive(true);
  QTRY_VERIFY_WITH_TIMEOUT(user_.passwordAsks >= 3, 30000);  // wrong, wrong, then cancelled
  QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty() && said.last().at(1).toBool(), 20000);
  QVERIFY2(said.last().at(0).toString().contains(QStringLiteral("connected")),
           qPrintable(said.last().at(0).toString()));
  QCOMPARE(pane_->Model()->rowCount(), 0);
}

void TestRemoteFolders::pollingFollowsAFolderWithoutAMonitor() {
  // SFTP has no change monitor: what another program does on the server
  // shows only when the folder is listed again.
  LocationWatch::SetPollInterval(200);
  const auto reset = qScopeGuard([] { LocationWatch::SetPollInterval(0); });
  Show(Folder(QStringLiteral("sftp")));
  WriteFile(Local("made elsewhere.txt"), "x");
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("made elsewhere.txt") >= 0, 20000);
  QFile::remove(QFile::decodeName(Local("a.txt")));
  QTRY_VERIFY_WITH_TIMEOUT(RowOf("a.txt") < 0, 20000);
}

void TestRemoteFolders::unknownHostKeyIsAsked_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<bool>("connects");
  QTest::newRow("trusted") << QStringLiteral("Log In Anyway") << true;
  QTest::newRow("refused") << QString() << false;
}

void TestRemoteFolders::unknownHostKeyIsAsked() {
  QFETCH(QString, answer);
  QFETCH(bool, connects);
  // A server GVfs has not connected to. Its client key is its own, not in
  // the agent the daemons took at their start.
  SshServer fresh;
  if (!fresh.Problem().isEmpty()) QSKIP(qPrintable(fresh.Problem()));
  const QString knownHosts = sshClient_.filePath(QStringLiteral("known_hosts"));
  {
    QFile config(sshConfig_);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("Host *\n  HostKeyAlias hexapane-test-server\n"
                                "  UserKnownHostsFile %1\n  GlobalKnownHostsFile /dev/null\n"
                                "  StrictHostKeyChecking ask\n  IdentityFile %2\n")
                     .arg(knownHosts, QFile::decodeName(fresh.KeyPath()))
                     .toUtf8());
  }
  const auto removeConfig = qScopeGuard([&] {
    QFile::remove(sshConfig_);
    QFile::remove(knownHosts);
  });
  user_.answer = answer;
  QSignalSpy said(commands_.get(), &PaneCommands::message);
  pane_->BrowseTo(TNamespace::FromUri(fresh.Uri(tree_)));
  pane_->SetActive(true);
  QTRY_VERIFY_WITH_TIMEOUT(!user_.questions.isEmpty(), 30000);
  QVERIFY2(user_.questions.first().contains(QStringLiteral("identity"), Qt::CaseInsensitive),
           qPrintable(user_.questions.first()));
  if (connects) {
    QTRY_COMPARE_WITH_TIMEOUT(pane_->Model()->rowCount(), 4, 30000);
    // Trusted once, known from then on, as ssh itself keeps it.
    QVERIFY(ReadAll(QFile::encodeName(knownHosts)).startsWith("hexapane-test-server "));
  } else {
    QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty() && said.last().at(1).toBool(), 30000);
    QCOMPARE(pane_->Model()->rowCount(), 0);
    QVERIFY(!QFile::exists(knownHosts));
  }
  QCOMPARE(user_.questions.size(), 1);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestRemoteFolders)
#include "tst_remotefolders.moc"
