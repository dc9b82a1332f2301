// A pane's batch rename and folder sizes as the keys reach them: Shift+F2
// opens the rules with their preview, Rename renames in one step that
// Ctrl+Z takes back; Alt+Shift+Enter measures the folders, which the
// Details view shows in its Size column and the status line adds up.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "PaneFixture.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/FolderSizes.h"
#include "platform/shell/view/BatchRenameDialog.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/PaneStatusLine.h"

// Drives a live pane over a temporary folder of five small files and compares what the dialog, the
// rows, the status line and the disk say afterwards. QtTest runs init() before each test and
// cleanup() after it, so every test has its own folder and its own FileOperations, registered as
// the program's while the test runs. Renames and measurements end with a finished signal, so a
// QSignalSpy is set up before the key or click that starts them. Widgets inside the dialog are
// looked up by object name, which ties these tests to those names.
class TestRenameAndSizes : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void batchRenameAndUndo();
  void conflictKeepsRenameOff();
  void sizeColumnShowsMeasuredFolders();

 private:
  TBatchRenameDialog* OpenDialog(TVirtualExplorerListviewEx* lv);
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<FileOperations> ops_;
};

void TestRenameAndSizes::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // Gives IMG_4001.jpg to IMG_4005.jpg. The names sort in the order of their numbers, so preview
  // row 0 is 4001 and row 4 is 4005.
  for (int i = 1; i <= 5; ++i)
    QVERIFY(WriteFile(dir_->filePath(QStringLiteral("IMG_%1.jpg").arg(4000 + i)), i));
  ops_ = std::make_unique<FileOperations>();
  SetProgramFileOperations(ops_.get());
}

void TestRenameAndSizes::cleanup() {
  // Unregistered before it is destroyed, or the program would be left with a dangling pointer to
  // it.
  SetProgramFileOperations(nullptr);
  ops_.reset();
  dir_.reset();
}

// Ctrl+A comes first, so the batch is everything in the folder. The dialog is looked up below the
// pane in the object tree; the result is null if the keys opened none, so callers check it before
// use.
TBatchRenameDialog* TestRenameAndSizes::OpenDialog(TVirtualExplorerListviewEx* lv) {
  QTest::keyClick(lv->CurrentView(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(lv->CurrentView(), Qt::Key_F2, Qt::ShiftModifier);
  return lv->findChild<TBatchRenameDialog*>(QStringLiteral("BatchRenameDialog"));
}

void TestRenameAndSizes::batchRenameAndUndo() {
  Pane lv = OpenPane(dir_->path());
  QVERIFY(lv);
  lv->SetViewStyle(vsxList);
  TBatchRenameDialog* dialog = OpenDialog(lv.get());
  QVERIFY(dialog);
  QVERIFY(dialog->isVisible());
  dialog->findChild<QLineEdit*>(QStringLiteral("Pattern"))
      ->setText(QStringLiteral("Holiday in the mountains {n}"));
  // Three digits turn {n} into 001 to 005. The pattern names no extension, and the .jpg of each
  // file is kept.
  dialog->findChild<QSpinBox*>(QStringLiteral("Digits"))->setValue(3);
  const QAbstractItemModel* preview =
      dialog->findChild<QTableView*>(QStringLiteral("Preview"))->model();
  // One preview row a file: column 0 holds the present name, column 1 the new one.
  QCOMPARE(preview->rowCount(), 5);
  QCOMPARE(preview->index(0, 0).data().toString(), QStringLiteral("IMG_4001.jpg"));
  QCOMPARE(preview->index(0, 1).data().toString(),
           QStringLiteral("Holiday in the mountains 001.jpg"));
  QCOMPARE(preview->index(4, 1).data().toString(),
           QStringLiteral("Holiday in the mountains 005.jpg"));

  // One spy serves the rename, the undo and the redo. wait() counts only signals that arrive while
  // it runs, so the work has to report from the event loop and not from within click() or the key
  // press.
  QSignalSpy finished(ops_.get(), &FileOperations::finished);
  auto* rename = dialog->findChild<QPushButton*>(QStringLiteral("RenameButton"));
  QVERIFY(rename->isEnabled());
  rename->click();
  QVERIFY(finished.wait(10000));
  QStringList renamed;
  for (int i = 1; i <= 5; ++i)
    renamed << QStringLiteral("Holiday in the mountains 00%1.jpg").arg(i);
  // QDir lists by name unless told otherwise, and the expected list is built in that same order.
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), renamed);
  QCOMPARE(Names(lv.get()), renamed);  // the rows took the names at once
  QCOMPARE(lv->SelectedNodes().size(), 5);
  // The list's columns are as wide as the longer names.
  const int wide = lv->MirrorView()->fontMetrics().horizontalAdvance(renamed.first());
  // Tried repeatedly, as the new grid may come with a later layout. The new names differ only in
  // their last digit, so the first can stand for all five.
  QTRY_VERIFY(lv->MirrorView()->gridSize().width() > wide + 16);

  QTest::keyClick(lv->CurrentView(), Qt::Key_Z, Qt::ControlModifier);
  // Read before waiting: the message is there as soon as the key is handled. One Ctrl+Z covers all
  // five files, since the batch was a single step.
  QCOMPARE(lv->MessageText(), QStringLiteral("Undo Rename of 5 items"));
  QVERIFY(finished.wait(10000));
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files),
           (QStringList{"IMG_4001.jpg", "IMG_4002.jpg", "IMG_4003.jpg", "IMG_4004.jpg",
                        "IMG_4005.jpg"}));
  // The rows took their names back at once, and are still selected.
  QCOMPARE(Names(lv.get()).first(), QStringLiteral("IMG_4001.jpg"));
  QCOMPARE(lv->SelectedNodes().size(), 5);

  // Ctrl+Shift+Z does the rename again, with the same names on disk, in the rows and in the
  // selection.
  QTest::keyClick(lv->CurrentView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(finished.wait(10000));
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), renamed);
  QCOMPARE(Names(lv.get()), renamed);
  QCOMPARE(lv->SelectedNodes().size(), 5);
}

void TestRenameAndSizes::conflictKeepsRenameOff() {
  QVERIFY(WriteFile(dir_->filePath(QStringLiteral("other.txt")), 1));
  Pane lv = OpenPane(dir_->path());
  QVERIFY(lv);
  // Every IMG_ file, not other.txt.
  lv->ClearSelection();
  for (const QString& n : Names(lv.get()))
    if (n.startsWith(QStringLiteral("IMG_")))
      lv->SetSelected(lv->FindNode(dir_->filePath(n)), true);
  lv->SetFocusedNode(lv->FindNode(dir_->filePath(QStringLiteral("IMG_4001.jpg"))));
  // OpenDialog() would not do here: its Ctrl+A would take other.txt into the batch, and the clash
  // needs it left out.
  QTest::keyClick(lv->CurrentView(), Qt::Key_F2, Qt::ShiftModifier);
  auto* dialog = lv->findChild<TBatchRenameDialog*>(QStringLiteral("BatchRenameDialog"));
  QVERIFY(dialog);
  auto* pattern = dialog->findChild<QLineEdit*>(QStringLiteral("Pattern"));
  auto* rename = dialog->findChild<QPushButton*>(QStringLiteral("RenameButton"));
  auto* extension = dialog->findChild<QComboBox*>(QStringLiteral("Extension"));
  QVERIFY(extension);
  // All five named "other.txt": alike, and taken by the file left out.
  pattern->setText(QStringLiteral("other"));
  // The enum's value serves as the combo box index, so the box must list its choices in the enum's
  // order.
  extension->setCurrentIndex(int(BatchRenameRules::Extension::Change));
  dialog->findChild<QLineEdit*>(QStringLiteral("NewExtension"))->setText(QStringLiteral("txt"));
  QVERIFY(!rename->isEnabled());
  const QAbstractItemModel* preview =
      dialog->findChild<QTableView*>(QStringLiteral("Preview"))->model();
  // Column 2 says what is wrong with a row; while the names clash it must not be empty.
  QVERIFY(!preview->index(0, 2).data().toString().isEmpty());
  // One of them only, numbered: fine again.
  pattern->setText(QStringLiteral("other {n}"));
  // The number makes the five names differ from each other and from other.txt, so nothing clashes
  // although the extension is still changed to txt.
  QVERIFY(rename->isEnabled());
  dialog->reject();
}

void TestRenameAndSizes::sizeColumnShowsMeasuredFolders() {
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("trip/day one")));
  QVERIFY(WriteFile(dir_->filePath(QStringLiteral("trip/a.jpg")), 3000));
  QVERIFY(WriteFile(dir_->filePath(QStringLiteral("trip/day one/b.jpg")), 2000));
  // A sparse file of 12 GB: a size wider than the column has room for.
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("films")));
  QFile film(dir_->filePath(QStringLiteral("films/long.mkv")));
  // resize() sets the length without writing 12 GB of data. The sizes expected below go by that
  // length, not by the disk space used.
  QVERIFY(film.open(QIODevice::WriteOnly) && film.resize(12'000'000'000));
  film.close();
  Pane lv = OpenPane(dir_->path());
  QVERIFY(lv);
  lv->SetViewStyle(vsxReport);
  auto* delegate = qobject_cast<TItemDelegate*>(lv->DetailsView()->itemDelegate());
  QVERIFY(delegate && delegate->TextOverride);
  // Column 1 is Size. This plain index is used again after the measuring, so no row may come, go
  // or move in between.
  const QModelIndex trip =
      QModelIndex(lv->FindNode(dir_->filePath(QStringLiteral("trip"))).Index()).siblingAtColumn(1);
  QVERIFY(delegate->TextOverride(trip).isNull());  // not measured: the model's (empty)

  QSignalSpy finished(lv->Commands()->Sizes(), &FolderSizes::finished);
  QTest::keyClick(lv->CurrentView(), Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier);
  QVERIFY(finished.wait(10000));
  QCOMPARE(delegate->TextOverride(trip), FormatExplorerSize(5000));
  // A file gets no override even after measuring; its Size cell keeps the model's own text.
  const QModelIndex file =
      QModelIndex(lv->FindNode(dir_->filePath(QStringLiteral("IMG_4001.jpg"))).Index())
          .siblingAtColumn(1);
  QVERIFY(delegate->TextOverride(file).isNull());
  // trip holds a.jpg, day one and b.jpg, 3 items of 3000 + 2000 bytes; films holds 1 item of
  // 12,000,000,000. Together 4 items and 12,000,005,000 bytes: subfolders count as items, the two
  // measured folders themselves do not.
  QTRY_COMPARE(lv->StatusLine()->SizesText(),
               QStringLiteral("2 folders: %1 in 4 items").arg(FormatDataSize(12'000'005'000)));
  const QString filmSize = FormatExplorerSize(12'000'000'000);
  QTRY_VERIFY(lv->DetailsView()->header()->sectionSize(1) >
              lv->DetailsView()->fontMetrics().horizontalAdvance(filmSize));
  // Selected, the folder is named.
  lv->ClearSelection();
  lv->SetSelected(lv->FindNode(dir_->filePath(QStringLiteral("trip"))), true);
  QTRY_COMPARE(lv->StatusLine()->SizesText(),
               QStringLiteral("trip: %1 in 3 items").arg(FormatDataSize(5000)));
  // Another folder: the sizes go.
  lv->BrowseTo(TNamespace::FromPath(dir_->filePath(QStringLiteral("trip"))));
  QTRY_COMPARE(lv->StatusLine()->SizesText(), QString());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestRenameAndSizes)
#include "tst_renameandsizes.moc"
