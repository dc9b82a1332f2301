// Closing the window while a file operation runs: waiting closes nothing,
// cancelling closes once the operation has stopped (and reported), letting
// it finish closes once it is done and whole; with nothing running the
// window closes at once.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "FileOpsFixture.h"
#include "Gate.h"
#include "platform/shell/fileops/CloseGuard.h"
#include "platform/shell/fileops/FileOperations.h"

namespace {

// Holds a copy at its first bytes until the gate opens.
class HeldFs : public TFaultyFs {
 public:
  Gate release;
  std::atomic<bool> holding{false};
  HeldFs() {
    onData = [this](qint64) {
      if (holding.exchange(true)) return;
      release.Wait();
    };
  }
};

}  // namespace

class TestCloseGuard : public QObject {
  Q_OBJECT
 private slots:
  void closesWhenTheWorkAllows_data();
  void closesWhenTheWorkAllows();
  void nothingRunningClosesAtOnce();
};

void TestCloseGuard::closesWhenTheWorkAllows_data() {
  QTest::addColumn<int>("choice");
  QTest::addColumn<int>("closes");
  QTest::addColumn<bool>("whole");  // the copy is there, whole, at the end
  QTest::newRow("wait") << int(CloseGuard::Choice::Wait) << 0 << true;
  QTest::newRow("cancel") << int(CloseGuard::Choice::Cancel) << 1 << false;
  QTest::newRow("finish first") << int(CloseGuard::Choice::Finish) << 1 << true;
}

void TestCloseGuard::closesWhenTheWorkAllows() {
  QFETCH(int, choice);
  QFETCH(int, closes);
  QFETCH(bool, whole);
  QTemporaryDir src, dst, home;
  const QByteArray big = QFile::encodeName(src.path()) + "/big.bin";
  WriteFile(big, QByteArray(6 << 20, 'b'));
  auto fs = std::make_shared<HeldFs>();
  FileOperations ops(fs);
  ops.SetHomeTrash(QFile::encodeName(home.path()) + "/Trash");
  QSignalSpy finished(&ops, &FileOperations::finished);
  CloseGuard guard(&ops);
  QVERIFY(guard.MayCloseNow());
  ops.Copy({big}, QFile::encodeName(dst.path()));
  QTRY_VERIFY(fs->holding.load());
  QVERIFY(!guard.MayCloseNow());
  QVERIFY2(guard.Question().startsWith(QStringLiteral("A file operation is still running.")),
           qPrintable(guard.Question()));
  int closed = 0;
  guard.Choose(CloseGuard::Choice(choice), [&] { ++closed; });
  QCOMPARE(guard.Closing(), closes == 1);
  QCoreApplication::processEvents();
  QCOMPARE(closed, 0);  // not while the work runs
  fs->release.Open();
  QVERIFY(finished.wait(20000));
  const auto result = finished[0][1].value<FileOpResult>();
  QCOMPARE(result.cancelled, !whole);
  QTRY_COMPARE(closed, closes);
  QVERIFY(guard.MayCloseNow());
  QCOMPARE(ReadFile(QFile::encodeName(dst.path()) + "/big.bin") == QByteArray(6 << 20, 'b'), whole);
  QCOMPARE(Names(QFile::encodeName(dst.path())).size(), whole ? 1 : 0);
  // Once only.
  QCoreApplication::processEvents();
  QCOMPARE(closed, closes);
}

void TestCloseGuard::nothingRunningClosesAtOnce() {
  FileOperations ops;
  CloseGuard guard(&ops);
  QVERIFY(guard.MayCloseNow());
  int closed = 0;
  guard.Choose(CloseGuard::Choice::Finish, [&] { ++closed; });
  QTRY_COMPARE(closed, 1);
  QVERIFY(!guard.Closing());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestCloseGuard)
#include "tst_closeguard.moc"
