// The window's close request while a file operation runs, with its real
// dialog: Wait keeps it, Cancel and Close closes once the operation has
// stopped, Close When Done hides it at once and keeps the progress in
// sight, resumes a paused operation, and closes once it is done. The
// settings are saved first in both closing cases.
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "FileOpsFixture.h"
#include "Gate.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpsHost.h"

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

QPushButton* ButtonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

}  // namespace

class TestCloseWindow : public QObject {
  Q_OBJECT
 private slots:
  void closeWhileWorking_data();
  void closeWhileWorking();
  void workEndingWhileAskedLeavesAPlainClose();
};

void TestCloseWindow::closeWhileWorking_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("pausedFirst");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("whole");  // the copy is whole in the end
  QTest::newRow("wait") << "Wait" << false << false << true;
  QTest::newRow("cancel and close") << "Cancel and Close" << false << true << false;
  QTest::newRow("close when done") << "Close When Done" << false << true << true;
  QTest::newRow("close when done, paused") << "Close When Done" << true << true << true;
}

void TestCloseWindow::closeWhileWorking() {
  QFETCH(QString, button);
  QFETCH(bool, pausedFirst);
  QFETCH(bool, closes);
  QFETCH(bool, whole);
  QTemporaryDir src, dst, home;
  const QByteArray big = QFile::encodeName(src.path()) + "/big.bin";
  WriteFile(big, QByteArray(6 << 20, 'b'));
  auto fs = std::make_shared<HeldFs>();
  FileOperations ops(fs);
  ops.SetHomeTrash(QFile::encodeName(home.path()) + "/Trash");
  SetProgramFileOperations(&ops);
  QSignalSpy finished(&ops, &FileOperations::finished);
  {
    QWidget window;
    window.resize(400, 300);
    window.show();
    AttachFileOperationsWindow(&window);
    const QPointer<QWidget> progress = window.findChild<QWidget*>(QStringLiteral("FileOpProgress"));
    QVERIFY(progress);
    const quint64 id = ops.Copy({big}, QFile::encodeName(dst.path()));
    QTRY_VERIFY(fs->holding.load());
    QTRY_VERIFY(progress->isVisible());
    if (pausedFirst) ops.Pause(id);
    int saves = 0;
    QVERIFY(!ApproveCloseWithOperations(&window, [&] { return ++saves > 0; }));
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("CloseWithOperations"));
    QVERIFY(box);
    QPushButton* b = ButtonOf(box, button);
    QVERIFY(b);
    b->click();
    QCOMPARE(saves, closes ? 1 : 0);
    const bool hidden = button == QLatin1String("Close When Done");
    QCOMPARE(window.isVisible(), !hidden);
    if (hidden) {
      // Out of the window's way, and in sight.
      QVERIFY(progress && progress->isVisible());
      QVERIFY(!ops.IsPaused(id));
    }
    fs->release.Open();
    QVERIFY(finished.size() == 1 || finished.wait(20000));
    QCOMPARE(finished[0][1].value<FileOpResult>().cancelled, !whole);
    if (closes) {
      // Gone with the window, or hidden with nothing left to show.
      QTRY_VERIFY(!window.isVisible() && (!progress || !progress->isVisible()));
    } else {
      QCoreApplication::processEvents();  // a close it would have queued
      QVERIFY(window.isVisible());
    }
    // Asked again once nothing runs: it closes at once.
    QVERIFY(ApproveCloseWithOperations(&window, [] { return true; }));
  }
  SetProgramFileOperations(nullptr);
  QCOMPARE(ReadFile(QFile::encodeName(dst.path()) + "/big.bin") == QByteArray(6 << 20, 'b'), whole);
}

void TestCloseWindow::workEndingWhileAskedLeavesAPlainClose() {
  QTemporaryDir src, dst, home;
  const QByteArray big = QFile::encodeName(src.path()) + "/big.bin";
  WriteFile(big, QByteArray(2 << 20, 'b'));
  auto fs = std::make_shared<HeldFs>();
  FileOperations ops(fs);
  ops.SetHomeTrash(QFile::encodeName(home.path()) + "/Trash");
  SetProgramFileOperations(&ops);
  QSignalSpy finished(&ops, &FileOperations::finished);
  {
    QWidget window;
    window.show();
    AttachFileOperationsWindow(&window);
    ops.Copy({big}, QFile::encodeName(dst.path()));
    QTRY_VERIFY(fs->holding.load());
    int saves = 0;
    QVERIFY(!ApproveCloseWithOperations(&window, [&] { return ++saves > 0; }));
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("CloseWithOperations"));
    QVERIFY(box);
    fs->release.Open();
    QVERIFY(finished.wait(20000));
    QTRY_COMPARE(box->text(), QStringLiteral("The file operations have ended."));
    QVERIFY(!ButtonOf(box, "Cancel and Close")->isVisible());
    ButtonOf(box, "Close")->click();
    QCOMPARE(saves, 1);
    QTRY_VERIFY(!window.isVisible());
  }
  SetProgramFileOperations(nullptr);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestCloseWindow)
#include "tst_closewindow.moc"
