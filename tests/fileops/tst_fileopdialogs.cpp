// The progress window and the question dialogs, driven by clicks without a
// nested event loop: each button gives its answer, closing cancels, and
// the progress window shows only for work that lasts.
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FileOpsFixture.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpProgressWindow.h"
#include "platform/shell/view/FileOpQuestionDialog.h"

namespace {

// File names are handled as raw bytes in the file system's encoding, so the path is built from
// encodeName and never goes back through QString. `rel` is relative to the folder: "a.txt" gives
// "<dir>/a.txt".
QByteArray P(const QTemporaryDir& dir, const char* rel) {
  return QFile::encodeName(dir.path()) + '/' + rel;
}

// Counts how often a widget was shown.
class ShowCounter : public QObject {
 public:
  int shows = 0;
  // Returning false lets the event go on to the widget, so watching it changes nothing. Counting
  // also catches a window that was shown and hidden again before the test looked, which
  // isVisible() alone would miss.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

}  // namespace

// Qt Test runs the private slots as tests; one ending in _data fills the rows for its namesake, so
// buttonsAnswer runs eight times and timeLeft six.
class TestFileOpDialogs : public QObject {
  Q_OBJECT
 private slots:
  void buttonsAnswer_data();
  void buttonsAnswer();
  void closingCancels();
  void quickWorkShowsNoWindow();
  void lastingWorkShowsWindowWithPauseAndCancel();
  void timeLeft_data();
  void timeLeft();
};

void TestFileOpDialogs::buttonsAnswer_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("all");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("deletes");  // the old file cannot go to the trash
  // Held as int because the "kind" column is int, and a row's values must match the column types
  // exactly.
  const int conflict = FileOpQuestion::Conflict, merge = FileOpQuestion::FolderMerge,
            error = FileOpQuestion::Error;
  QTest::newRow("replace") << conflict << int(FileOpAnswer::Replace) << false << "Replace" << false;
  QTest::newRow("skip all") << conflict << int(FileOpAnswer::Skip) << true << "Skip" << false;
  QTest::newRow("keep both") << conflict << int(FileOpAnswer::KeepBoth) << false << "Keep Both"
                             << false;
  // Merging has no answer of its own: the button for Replace is captioned "Merge" when the
  // question is about a folder.
  QTest::newRow("merge all") << merge << int(FileOpAnswer::Replace) << true << "Merge" << false;
  QTest::newRow("retry") << error << int(FileOpAnswer::Retry) << false << "Retry" << false;
  QTest::newRow("skip errors") << error << int(FileOpAnswer::Skip) << true << "Skip" << false;
  QTest::newRow("cancel") << error << int(FileOpAnswer::Cancel) << false << "Cancel" << false;
  // The same kind and answer as the "replace" row; only `deletes` differs, and that alone changes
  // the caption.
  QTest::newRow("replace for good")
      << conflict << int(FileOpAnswer::Replace) << false << "Replace for Good" << true;
}

void TestFileOpDialogs::buttonsAnswer() {
  QFETCH(int, kind);
  QFETCH(int, answer);
  QFETCH(bool, all);
  QFETCH(QString, caption);
  QFETCH(bool, deletes);
  FileOpQuestion q;
  q.kind = FileOpQuestion::Kind(kind);
  q.replaceDeletes = deletes;
  q.source = "/src/a.txt";
  q.target = "/dst/a.txt";
  q.message = "An item named “a.txt” already exists here.";
  q.slot = std::make_shared<AnswerSlot>();
  TFileOpQuestionDialog dialog(q);
  QVERIFY(dialog.Text().startsWith(q.message));
  QPushButton* button = dialog.Button(FileOpAnswer(answer));
  QVERIFY(button);
  QCOMPARE(button->text(), caption);
  // Set before the click, because the click sends the answer together with the state of this box.
  dialog.ApplyToAll()->setChecked(all);
  button->click();
  JobControl control;
  // The click has already put the answer in the slot, so this needs no second thread and no event
  // loop.
  const auto reply = q.slot->Wait(control);
  QVERIFY(reply);
  QCOMPARE(int(reply->answer), answer);
  QCOMPARE(reply->applyToAll, all);
  // Conflicts offer no Retry, errors no Keep Both.
  QVERIFY(
      !dialog.Button(kind == FileOpQuestion::Error ? FileOpAnswer::KeepBoth : FileOpAnswer::Retry));
}

void TestFileOpDialogs::closingCancels() {
  FileOpQuestion q;
  q.slot = std::make_shared<AnswerSlot>();
  {
    // The dialog lives only in this block, so the answer is read after it is gone and must outlast
    // it in the shared slot.
    TFileOpQuestionDialog dialog(q);
    dialog.reject();
  }
  JobControl control;
  QCOMPARE(q.slot->Wait(control)->answer, FileOpAnswer::Cancel);
}

void TestFileOpDialogs::quickWorkShowsNoWindow() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "a");
  FileOperations ops;
  TFileOpProgressWindow window(&ops);
  ShowCounter counter;
  // Installed before the copy starts, so that even a brief showing is counted.
  window.installEventFilter(&counter);
  QSignalSpy finished(&ops, &FileOperations::finished);
  ops.Copy({P(src, "a.txt")}, QFile::encodeName(dst.path()));
  QVERIFY(finished.wait(10000));
  // Back to 0, which stands for no operation.
  QCOMPARE(window.Current(), 0u);
  // Done before the delay: the clock is stopped, nothing was shown.
  QVERIFY(!window.IsShowPending());
  QCOMPARE(counter.shows, 0);
  QVERIFY(!window.isVisible());
}

void TestFileOpDialogs::lastingWorkShowsWindowWithPauseAndCancel() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "new");
  // The same name at the target makes the copy stop and ask.
  WriteFile(P(dst, "a.txt"), "old");
  FileOperations ops;
  TFileOpProgressWindow window(&ops);
  // A question nobody answers holds the job for as long as the test needs.
  QSignalSpy asked(&ops, &FileOperations::questionAsked);
  QSignalSpy finished(&ops, &FileOperations::finished);
  const auto id = ops.Copy({P(src, "a.txt")}, QFile::encodeName(dst.path()));
  // The title is already set while the window is still hidden, and it names only the last part of
  // the target folder, not its path.
  QCOMPARE(window.Title(),
           QStringLiteral("Copying “a.txt” to “%1”").arg(QFileInfo(dst.path()).fileName()));
  QVERIFY(!window.isVisible());
  QTRY_VERIFY(window.isVisible());
  // The question may have come while the line above ran the event loop. wait() only sees signals
  // that arrive after it is called, so the count is checked first.
  QVERIFY(asked.size() == 1 || asked.wait(10000));
  QCOMPARE(window.Current(), id);
  QTest::mouseClick(window.PauseButton(), Qt::LeftButton);
  QVERIFY(ops.IsPaused(id));
  QCOMPARE(window.PauseButton()->text(), "Resume");
  // The job is paused and its question still open here, and Cancel has to end it from that state.
  QTest::mouseClick(window.CancelButton(), Qt::LeftButton);
  QVERIFY(finished.wait(10000));
  QVERIFY(finished[0][1].value<FileOpResult>().cancelled);
  QVERIFY(!window.isVisible());
  // The conflict was never answered, so the old file must be untouched.
  QCOMPARE(ReadFile(P(dst, "a.txt")), "old");
}

void TestFileOpDialogs::timeLeft_data() {
  QTest::addColumn<qint64>("seconds");
  QTest::addColumn<QString>("text");
  QTest::newRow("unknown") << qint64(-1) << QString();
  QTest::newRow("one second") << qint64(1) << "1 second left";
  QTest::newRow("seconds") << qint64(42) << "42 seconds left";
  // 70 seconds is one minute and ten seconds; the rest is dropped and the unit is singular.
  QTest::newRow("a minute") << qint64(70) << "1 minute left";
  QTest::newRow("minutes") << qint64(600) << "10 minutes left";
  // 10900 seconds is a little over three hours, hence "about".
  QTest::newRow("hours") << qint64(3 * 3600 + 100) << "about 3 hours left";
}

void TestFileOpDialogs::timeLeft() {
  QFETCH(qint64, seconds);
  QFETCH(QString, text);
  QCOMPARE(TFileOpProgressWindow::TimeLeftText(seconds), text);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestFileOpDialogs)
#include "tst_fileopdialogs.moc"
