// The panes working together, through the whole window: the target pane as
// the focus moves, copy and move to it (or to a pane picked by its number,
// or from the item menu) with undo, the keymap with its presets and the
// settings file, comparing and synchronising two panes, linked browsing,
// tabs and workspaces through a save and a new start.
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include "MainWindowSetup.h"
#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "mainwindow/Registry.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/FolderCompare.h"
#include "platform/shell/view/SyncDialog.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFiles.h"

namespace {

// Polls while the event loop runs, until the model neither loads nor sorts. False means ten
// seconds went by first, so the tests wrap the call in QVERIFY.
bool Listed(TVirtualExplorerListviewEx* lv) {
  return QTest::qWaitFor([&] { return !lv->Model()->IsLoading() && !lv->Model()->IsSorting(); },
                         10000);
}

// Returns the result of the wait, not of the browse: true says that the listing has settled. Tests
// that care which folder was reached compare the root folder themselves.
bool Show(TVirtualExplorerListviewEx* lv, const QString& folder) {
  lv->BrowseTo(TNamespace::FromPath(folder));
  return Listed(lv);
}

// Makes the parent folders too, so a test can write "a/sub/deep.txt" without making a/sub first.
// An existing file is overwritten. mtime is in seconds since the epoch, and 0 leaves the time of
// writing.
void Put(const QString& path, const QByteArray& bytes = "x", qint64 mtime = 0) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  // The bytes must be on disk before the time is set: left in the buffer, they would be written on
  // close and move the time on again.
  f.flush();
  if (mtime > 0)
    f.setFileTime(QDateTime::fromSecsSinceEpoch(mtime), QFileDevice::FileModificationTime);
}

// Files and folders, hidden ones too, sorted by name so that the result compares directly with a
// list. A folder that does not exist gives an empty list, just as an empty one does.
QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Replaces the selection with these names, taken relative to the folder the pane shows. The last
// name ends up focused, which the item menu tests rely on: they right-click FocusedNode(). The
// listing must be there before, or the nodes are not found.
void Select(TVirtualExplorerListviewEx* lv, const QStringList& names) {
  lv->ClearSelection();
  for (const QString& n : names) {
    const PVirtualNode node =
        lv->FindNode(lv->RootFolderNamespace().GetNameForParsing() + u'/' + n);
    QVERIFY2(node, qPrintable(n));
    lv->SetSelected(node, true);
    lv->SetFocusedNode(node);
  }
}

// On the item's icon: beside its name is the pane's empty space.
void RightClick(QAbstractItemView* view, const QModelIndex& index) {
  // visualRect is in the viewport's coordinates, so the event goes to the viewport, with the
  // global position worked out separately. sendEvent returns after the event was handled, so a
  // caller can look for the menu straight away.
  const QRect r = view->visualRect(index);
  const QPoint at(r.left() + 8, r.center().y());
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &e);
}

// Clicks five pixels in from the bottom right corner, which is empty space as long as the few
// items of a test folder do not reach it. The focus so moves by a real mouse event and no item is
// hit.
void Click(TVirtualExplorerListviewEx* lv) {
  QWidget* vp = lv->CurrentView()->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(vp->width() - 5, vp->height() - 5));
}

// A null pane becomes "none", the word the data rows use for having no target.
QString Name(const TVirtualExplorerListviewEx* L) {
  return L ? L->objectName() : QStringLiteral("none");
}

}  // namespace

// Qt Test runs init and cleanup around each data row, so every row has its own temporary folder,
// file operations and window. A test first puts its files in place, then calls Open, then drives
// the panes by keys, clicks or direct calls and checks both the window and the disk.
class TestPanesTogether : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void targetFollowsTheFocus_data();
  void targetFollowsTheFocus();
  void copyAndMoveToAPane_data();
  void copyAndMoveToAPane();
  void keysStoredAndRestored_data();
  void keysStoredAndRestored();
  void commanderKeysCopyAndMove();
  void keysWindowFiltersAndRefusesConflicts();
  void swapSameFolderAndOpenInPane_data();
  void swapSameFolderAndOpenInPane();
  void compareMarksBothPanes();
  void synchroniseAppliesAndUndoes();
  void linkedPanesEnterWhereTheFolderIs();
  void tabsComeBack();
  void dropOnATabGoesIntoItsFolder();
  void workspacesComeBack();

 private:
  // The layout is the number written to the settings file; extra is raw settings text put after
  // it.
  void Open(int layout, const QByteArray& extra = {});
  void Restart();
  QString Dir(const QString& rel) const { return dir_->filePath(rel); }

  // The test owns these three. The global Main and the program's file operations are plain
  // pointers to the same objects, so cleanup has to take them down in a fixed order.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TMain> main_;
  std::unique_ptr<FileOperations> ops_;
  // Message boxes recorded during a test. None is expected: cleanup fails the test if one came up.
  QStringList boxes_;
  // The questions the panes asked through OnConfirm, each answered with yes.
  QStringList asked_;
};

void TestPanesTogether::init() {
  testsupport::RecordMessageBoxes(&boxes_);
  testsupport::UseWorkArea();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  ops_ = std::make_unique<FileOperations>();
  // Keeps the trash inside the temporary folder, so that a test leaves the user's own trash alone
  // and the trash goes away with the folder.
  ops_->SetHomeTrash(QFile::encodeName(Dir("Trash")));
  SetProgramFileOperations(ops_.get());
  asked_.clear();
  // The three folders the tests show in panes 1, 2 and 3. They start empty, beside Trash and
  // settings.ini, so a listing of one of them holds just what the test put there.
  for (const char* d : {"a", "b", "c"}) QDir().mkpath(Dir(d));
}

// The window goes first, while the file operations it works with still exist; then the program's
// pointer is cleared before its object is freed. The check comes last because a failing QVERIFY2
// returns at once and would skip the teardown.
void TestPanesTogether::cleanup() {
  testsupport::DestroyMain(main_);
  SetProgramFileOperations(nullptr);
  ops_.reset();
  dir_.reset();
  QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join(u'\n')));
}

// Starts the window on a settings file in the test's folder and waits until it is active. With a
// layout of 0 or more the file is written anew. A negative layout without extra keeps a file that
// is already there; otherwise it stands for layout 4.
void TestPanesTogether::Open(int layout, const QByteArray& extra) {
  const QString file = Dir("settings.ini");
  if (!QFile::exists(file) || !extra.isEmpty() || layout >= 0) {
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Open(1, "[Keys]\nPreset=Commander\n") gives a [Main] section with Layout=1 followed by the
    // [Keys] section. Text in extra without a section header of its own would end up in [Main].
    // The file is closed at the end of this block, before the window is made.
    ini.write("[Main]\nLayout=" + QByteArray::number(layout < 0 ? 4 : layout) + "\n" + extra);
  }
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  // The file name has to be set before DoCreate, which brings the window up with the settings.
  Main->SetSettingsFileName(file);
  Main->DoCreate();
  // Ticks the timer by hand, so the test need not wait for its interval.
  Main->RefreshTimer->Tick();
  Main->show();
  // The tests send keys to QApplication::focusWidget(), which is null as long as no window of the
  // program is active.
  Main->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Main));
  // Stands in for the user: the question is kept for the test to look at, and the answer is yes,
  // so an operation that asks goes ahead. Restart does not set this up again for the new window's
  // panes.
  for (TVirtualExplorerListviewEx* L : ListViews)
    L->OnConfirm = [this](const QString& q) {
      asked_ << q;
      return true;
    };
}

// Saves, closes and starts the window again on the same settings file.
void TestPanesTogether::Restart() {
  // Must come before the window is destroyed, as it reads the state to save from that window.
  Main->SaveSettings();
  testsupport::DestroyMain(main_);
  testsupport::RecordMessageBoxes(&boxes_);
  testsupport::UseWorkArea();
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  Main->SetSettingsFileName(Dir("settings.ini"));
  Main->DoCreate();
  Main->RefreshTimer->Tick();
  Main->show();
  // Waits for the window to be on screen, not to be active. After a restart the tests therefore
  // call methods directly and send no keys to the focus widget.
  QVERIFY(QTest::qWaitForWindowExposed(Main));
}

// Each row lists the steps to take from a fresh start, then the pane that must be active and the
// pane that must be the target. In the six-pane layout 4 the panes run LV11, LV12, LV13, LV21,
// LV22, LV23.
void TestPanesTogether::targetFollowsTheFocus_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<QStringList>("steps");  // "click LVrc", "key <keys>", "menu LVrc", "layout n"
  QTest::addColumn<QString>("active");
  QTest::addColumn<QString>("target");
  QTest::newRow("at start") << 4 << QStringList{} << "LV11"
                            << "LV12";
  QTest::newRow("a click") << 4 << QStringList{"click LV13"} << "LV13"
                           << "LV11";
  // LV11 is active at first. The click on LV22 makes LV11 the target, the click on LV13 then makes
  // LV22 the target: it is the pane that was active just before.
  QTest::newRow("two clicks") << 4 << QStringList{"click LV22", "click LV13"} << "LV13"
                              << "LV22";
  QTest::newRow("Ctrl+5 then Ctrl+2") << 4 << QStringList{"key Ctrl+5", "key Ctrl+2"} << "LV12"
                                      << "LV22";
  QTest::newRow("F6 twice") << 4 << QStringList{"key F6", "key F6"} << "LV13"
                            << "LV12";
  // Backwards from the first pane wraps round to the last one.
  QTest::newRow("Shift+F6") << 4 << QStringList{"key Shift+F6"} << "LV23"
                            << "LV11";
  QTest::newRow("the pane menu") << 4 << QStringList{"menu LV21"} << "LV21"
                                 << "LV11";
  // The second click changes nothing. Taken as a change of pane, it would make LV23 its own
  // target.
  QTest::newRow("the same pane again keeps the target")
      << 4 << QStringList{"click LV23", "click LV23"} << "LV23"
      << "LV11";
  // After the two clicks LV11 is active and LV23 the target. The new layout no longer shows LV23,
  // so the target falls back to the other pane on screen, LV12.
  QTest::newRow("a layout hides the target")
      << 4 << QStringList{"click LV23", "click LV11", "layout 1"} << "LV11"
      << "LV12";
  QTest::newRow("one pane: no target") << 0 << QStringList{} << "LV11"
                                       << "none";
}

void TestPanesTogether::targetFollowsTheFocus() {
  QFETCH(int, layout);
  QFETCH(QStringList, steps);
  QFETCH(QString, active);
  QFETCH(QString, target);
  Open(layout);
  // The starting point of every row; a step taken before the first pane is active would leave
  // another target behind.
  QTRY_COMPARE(Name(Main->ActivePane()), QStringLiteral("LV11"));
  for (const QString& step : steps) {
    // All that follows the first space: "click LV13" gives "LV13" and "key Ctrl+5" gives "Ctrl+5".
    const QString what = step.section(u' ', 1);
    if (step.startsWith("click")) {
      Click(Main->findChild<TVirtualExplorerListviewEx*>(what));
    } else if (step.startsWith("key")) {
      const QKeySequence k(what);
      // The keys of a step are a single combination, so the first one in the sequence is enough.
      QTest::keyClick(QApplication::focusWidget(), k[0].key(), k[0].keyboardModifiers());
    } else if (step.startsWith("menu")) {
      auto* L = Main->findChild<TVirtualExplorerListviewEx*>(what);
      const QPoint p = L->mapToGlobal(L->rect().center());
      // Prepares the menu for a global point in the middle of the pane without opening it. That
      // alone must make the pane under the point the active one.
      Main->PopupMenu->Prepare(p.x(), p.y());
    } else if (step.startsWith("layout")) {
      // The number in the step is not read. A row that needs another layout needs a branch of its
      // own here.
      Main->N1x2Click(nullptr);
    }
    QCoreApplication::processEvents();  // the focus and menu events of the step
  }
  QCOMPARE(Name(Main->ActivePane()), active);
  QCOMPARE(Name(Main->TargetPane()), target);
  // The target's marks are quieter than the active pane's, and only its own.
  for (TVirtualExplorerListviewEx* L : ListViews) {
    // With "none" as the target no name matches, so this also checks that no pane is marked then.
    QCOMPARE(L->TargetMarker(), Name(L) == target);
    QCOMPARE(ComboOfListView[L]->DrawnTarget(), Name(L) == target);
    QCOMPARE(ComboOfListView[L]->DrawnActive(), Name(L) == active);
    const QPalette ring = ComboOfListView[L]->palette();
    // The active pane's ring is drawn by giving its box a Window colour equal to Highlight; for
    // the other panes the two must differ.
    QCOMPARE(ring.color(QPalette::Window) == ring.color(QPalette::Highlight), Name(L) == active);
  }
}

// With "key" the files go to the target pane, which shows b. The other ways pick pane 3, which
// shows c.
void TestPanesTogether::copyAndMoveToAPane_data() {
  QTest::addColumn<QString>("how");  // key, chooser, menu
  QTest::addColumn<bool>("move");
  QTest::addColumn<int>("files");
  QTest::newRow("copy, the target key") << "key" << false << 3;
  QTest::newRow("move, the target key") << "key" << true << 3;
  // Seven files are above the limit of five, so this row also covers the question asked first.
  QTest::newRow("copy seven, the target key") << "key" << false << 7;
  QTest::newRow("copy, pane 3 picked by its number") << "chooser" << false << 3;
  QTest::newRow("move, pane 3 picked by a click") << "click" << true << 3;
  QTest::newRow("copy, the item menu's pane 3") << "menu" << false << 3;
  QTest::newRow("move, the item menu's pane 3") << "menu" << true << 3;
}

void TestPanesTogether::copyAndMoveToAPane() {
  QFETCH(QString, how);
  QFETCH(bool, move);
  QFETCH(int, files);
  QStringList names;
  for (int i = 0; i < files; ++i) {
    names << QStringLiteral("f%1.txt").arg(i);
    Put(Dir("a/" + names.last()));
  }
  // Not selected, so it must still be in a after a move.
  Put(Dir("a/stays.txt"));
  Open(2);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  QVERIFY(Show(Main->LV13, Dir("c")));
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  Select(Main->LV11, names);
  const QString to = how == "key" ? Dir("b") : Dir("c");
  if (how == "key") {
    // LV12 is the target without having been visited: the next pane stands in until another pane
    // has had the focus.
    QCOMPARE(Main->TargetPane(), Main->LV12);
    QTest::keyClick(QApplication::focusWidget(), move ? Qt::Key_X : Qt::Key_C,
                    Qt::ControlModifier | Qt::ShiftModifier);
  }
  if (how == "chooser" || how == "click") {
    // With Alt in place of Shift the same letters bring up the chooser over the window instead of
    // using the target.
    QTest::keyClick(QApplication::focusWidget(), move ? Qt::Key_X : Qt::Key_C,
                    Qt::ControlModifier | Qt::AltModifier);
    QWidget* chooser = Main->PaneChooser();
    QVERIFY(chooser && chooser->isVisible());
    if (how == "chooser") {
      QTest::keyClick(chooser, Qt::Key_3);
    } else {
      // The chooser gets the click, not the pane, so the middle of LV13 is mapped to the window
      // and from there to the chooser's own coordinates.
      const QPoint at =
          chooser->mapFrom(Main, Main->LV13->mapTo(Main, Main->LV13->rect().center()));
      QTest::mouseClick(chooser, Qt::LeftButton, {}, at);
    }
    QTRY_VERIFY(!Main->PaneChooser());
    // The pane picked is the target from now on.
    QCOMPARE(Main->TargetPane(), Main->LV13);
  }
  if (how == "menu") {
    RightClick(Main->LV11->CurrentView(), Main->LV11->FocusedNode().Index());
    // The test takes the menu over and deletes it at the end of the block. Deleting a child takes
    // it off its parent's list, so the pane does not delete it again.
    std::unique_ptr<QMenu> menu(Main->LV11->findChild<QMenu*>(QStringLiteral("ItemMenu")));
    QVERIFY(menu);
    auto* sub =
        menu->findChild<QMenu*>(move ? QStringLiteral("MoveToMenu") : QStringLiteral("CopyToMenu"));
    QVERIFY(sub);
    QStringList entries;
    for (QAction* a : sub->actions()) entries << a->objectName();
    // The pane the menu was opened in is not offered: from pane 1 the entries are panes 2 and 3,
    // in that order, so index 1 below is pane 3.
    QCOMPARE(entries, (QStringList{move ? "MoveToPane2" : "CopyToPane2",
                                   move ? "MoveToPane3" : "CopyToPane3"}));
    QVERIFY(sub->actions().at(1)->text().contains(Dir("c")));
    sub->actions().at(1)->trigger();
  }
  QStringList expected = names;
  expected.sort();
  QTRY_COMPARE(Names(to), expected);
  // A move leaves stays.txt alone, so 1. A copy of three files leaves 3 + 1 = 4.
  QCOMPARE(Names(Dir("a")).size(), move ? 1 : files + 1);
  // More than a handful go only after a question that names the folder.
  QCOMPARE(asked_.size(), files > 5 ? 1 : 0);
  if (files > 5) QVERIFY(asked_.first().contains(to));
  // One undo takes it back, once the operation is in the history.
  QTRY_COMPARE(ops_->Pending(), 0);
  Main->LV11->Commands()->Undo();
  QTRY_COMPARE(Names(to), QStringList{});
  // The same count for both: undoing a move brings the files back, and undoing a copy leaves the
  // originals where they were.
  QTRY_COMPARE(Names(Dir("a")).size(), files + 1);
}

// Each row gives the [Keys] text in the settings file, a command and the keys it must have after
// loading. The same keys must come out again after a restart.
void TestPanesTogether::keysStoredAndRestored_data() {
  QTest::addColumn<QByteArray>("stored");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("keys");
  QTest::newRow("a file without keys") << QByteArray() << "CopyToTargetKey"
                                       << "Ctrl+Shift+C";
  QTest::newRow("the commander preset")
      << QByteArray("[Keys]\nPreset=Commander\n") << "CopyToTargetKey"
      << "F5";
  QTest::newRow("a key of one's own")
      << QByteArray("[Keys]\nPreset=Desktop\nRename=Ctrl+E\n") << "Rename"
      << "Ctrl+E";
  // F6 is taken by the next pane, so that one key is dropped from the list and Ctrl+E, stored
  // beside it, is kept.
  QTest::newRow("a stored key that clashes is left out")
      << QByteArray("[Keys]\nRename=F6; Ctrl+E\n") << "Rename"
      << "Ctrl+E";
}

void TestPanesTogether::keysStoredAndRestored() {
  QFETCH(QByteArray, stored);
  QFETCH(QString, id);
  QFETCH(QString, keys);
  Open(4, stored);
  QCOMPARE(Main->Keys().Keys(id), QKeySequence::listFromString(keys));
  // The window's shortcuts are the keymap's.
  QList<QKeySequence> shortcuts;
  // Looks through the whole window, as shortcuts may belong to any widget in it. Just the commands
  // marked as window commands are compared; the others need no QShortcut.
  for (const QShortcut* s : Main->findChildren<QShortcut*>()) shortcuts << s->key();
  for (const KeyCommand& c : Main->Keys().Commands())
    if (c.window)
      for (const QKeySequence& k : Main->Keys().Keys(c.id)) QVERIFY(shortcuts.contains(k));
  // A conflict is refused, and says with what.
  QString why;
  QVERIFY(!Main->SetCommandKeys(QStringLiteral("Rename"), {QKeySequence("Ctrl+1")}, &why));
  QVERIFY2(why.contains("The first pane on screen"), qPrintable(why));
  // Accepted, as no command has this key. It must then show in the menu and be in the settings
  // file after the restart.
  QVERIFY(Main->SetCommandKeys(QStringLiteral("SwapPanesKey"), {QKeySequence("Ctrl+Alt+U")}));
  // The pane menu names the key the command has now.
  QVERIFY(Main->MISwapPanes->Action()->text().endsWith(
      u'\t' + QKeySequence("Ctrl+Alt+U").toString(QKeySequence::NativeText)));
  Restart();
  QCOMPARE(Main->Keys().Keys(id), QKeySequence::listFromString(keys));
  QCOMPARE(Main->Keys().Keys(QStringLiteral("SwapPanesKey")),
           QList<QKeySequence>{QKeySequence("Ctrl+Alt+U")});
  // Back to the preset's keys, and that too outlives a restart.
  Main->Keys().ResetKeys(QStringLiteral("SwapPanesKey"));
  Restart();
  QCOMPARE(Main->Keys().Keys(QStringLiteral("SwapPanesKey")),
           QList<QKeySequence>{QKeySequence("Ctrl+U")});
}

void TestPanesTogether::commanderKeysCopyAndMove() {
  Put(Dir("a/one.txt"));
  Put(Dir("a/two.txt"));
  Open(1, "[Keys]\nPreset=Commander\n");
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  // Here F5 copies and F6 moves, so one.txt ends up in both folders and two.txt in b alone.
  Select(Main->LV11, {"one.txt"});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  QTRY_COMPARE(Names(Dir("b")), QStringList{"one.txt"});
  QCOMPARE(Names(Dir("a")), (QStringList{"one.txt", "two.txt"}));
  Select(Main->LV11, {"two.txt"});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  QTRY_COMPARE(Names(Dir("b")), (QStringList{"one.txt", "two.txt"}));
  QCOMPARE(Names(Dir("a")), QStringList{"one.txt"});
  // F7: a new folder, its name open for editing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
  QTRY_VERIFY(Names(Dir("a")).contains("New Folder"));
  // The new folder is on disk before its name editor has the focus. Without this wait Escape could
  // go to the list instead of closing the editor.
  QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // Tab is the next pane in this preset.
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTRY_COMPARE(Main->ActivePane(), Main->LV12);
}

// Drives the window that F1 opens: the filter, a key that clashes, a key added, and a change of
// preset.
void TestPanesTogether::keysWindowFiltersAndRefusesConflicts() {
  Open(4);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  QWidget* window = Main->KeysWindow();
  QVERIFY(window && window->isVisible());
  auto* list = window->findChild<QTreeWidget*>(QStringLiteral("KeysList"));
  auto* filter = window->findChild<QLineEdit*>(QStringLiteral("KeysFilter"));
  auto* edit = window->findChild<QKeySequenceEdit*>(QStringLiteral("KeysEdit"));
  auto* add = window->findChild<QPushButton*>(QStringLiteral("KeysAdd"));
  auto* problem = window->findChild<QLabel*>(QStringLiteral("KeysProblem"));
  auto* preset = window->findChild<QComboBox*>(QStringLiteral("KeysPreset"));
  QVERIFY(list && filter && edit && add && problem && preset);
  // The names of the rows the filter leaves visible. Rows without data under Qt::UserRole are not
  // commands and are passed over.
  const auto shown = [list] {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (!list->topLevelItem(i)->isHidden() &&
          !list->topLevelItem(i)->data(0, Qt::UserRole).isNull())
        rows << list->topLevelItem(i)->text(0);
    return rows;
  };
  // By a word of its name, or by a key.
  filter->setText(QStringLiteral("target pane"));
  QVERIFY(shown().contains("Copy the selected items to the target pane"));
  QVERIFY(!shown().contains("Rename the focused item"));
  filter->setText(QStringLiteral("F2"));
  QVERIFY(shown().contains("Rename the focused item"));
  filter->clear();
  // A key of another command is shown as taken and refused.
  list->setCurrentItem(list->findItems("Rename the focused item", Qt::MatchExactly).first());
  // Setting the keys from code reports the change as typing does, so the button and the problem
  // text are up to date when the next line looks.
  edit->setKeySequence(QKeySequence("F6"));
  QVERIFY(!add->isEnabled());
  QVERIFY2(problem->text().contains("The next pane"), qPrintable(problem->text()));
  edit->setKeySequence(QKeySequence("Ctrl+E"));
  QVERIFY(add->isEnabled());
  add->click();
  // Adding keeps the key the command had: F2 stays first and Ctrl+E comes after it.
  QCOMPARE(Main->Keys().Keys("Rename"),
           (QList<QKeySequence>{QKeySequence("F2"), QKeySequence("Ctrl+E")}));
  // listToString joins with "; " while the list shows ", ", so the separator is changed before
  // comparing.
  QCOMPARE(list->currentItem()->text(1),
           QKeySequence::listToString({QKeySequence("F2"), QKeySequence("Ctrl+E")},
                                      QKeySequence::NativeText)
               .replace("; ", ", "));
  // The commander preset, chosen in the window, is in force at once.
  preset->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which a combo box sends for a choice by the user, so
  // the test sends it by hand.
  emit preset->activated(1);
  QCOMPARE(Main->Keys().Preset(), KeyMap::CommanderPreset());
  QCOMPARE(list->findItems("Copy the selected items to the target pane", Qt::MatchExactly)
               .first()
               ->text(1),
           QStringLiteral("F5"));
  // The new key must be there and the old one gone: a shortcut left over from the desktop preset
  // would still start the command.
  QList<QKeySequence> shortcuts;
  for (const QShortcut* s : Main->findChildren<QShortcut*>()) shortcuts << s->key();
  QVERIFY(shortcuts.contains(QKeySequence("F5")));
  QVERIFY(!shortcuts.contains(QKeySequence("Ctrl+Shift+C")));
}

// At the start pane 1 shows a and pane 2 shows b; first and second are what the two panes must
// show afterwards.
void TestPanesTogether::swapSameFolderAndOpenInPane_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("first");  // the folders after it, below the test's folder
  QTest::addColumn<QString>("second");
  QTest::newRow("swap, Ctrl+U") << "Ctrl+U"
                                << "b"
                                << "a";
  QTest::newRow("same folder, Alt+O") << "Alt+O"
                                      << "a"
                                      << "a";
  QTest::newRow("a folder opened in pane 2") << "open"
                                             << "a"
                                             << "a/sub";
  // Alt+O first brings pane 2 to a. The swap then exchanges two equal folders and must leave both
  // panes there.
  QTest::newRow("swap when both show one folder") << "same then Ctrl+U"
                                                  << "a"
                                                  << "a";
}

void TestPanesTogether::swapSameFolderAndOpenInPane() {
  QFETCH(QString, how);
  QFETCH(QString, first);
  QFETCH(QString, second);
  QDir().mkpath(Dir("a/sub"));
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  if (how == "open") {
    Select(Main->LV11, {"sub"});
    RightClick(Main->LV11->CurrentView(), Main->LV11->FocusedNode().Index());
    std::unique_ptr<QMenu> menu(Main->LV11->findChild<QMenu*>(QStringLiteral("ItemMenu")));
    QVERIFY(menu);
    auto* open = menu->findChild<QMenu*>(QStringLiteral("OpenInPaneMenu"));
    QVERIFY(open);
    // Two panes on screen, so there is one other pane to open the folder in.
    QCOMPARE(open->actions().size(), 1);
    open->actions().first()->trigger();
  } else {
    if (how.startsWith("same then"))
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    // The last word of the row: "same then Ctrl+U" gives "Ctrl+U", and a row without spaces is
    // taken whole.
    const QKeySequence k(how.section(u' ', -1));
    QTest::keyClick(QApplication::focusWidget(), k[0].key(), k[0].keyboardModifiers());
  }
  const auto at = [](TVirtualExplorerListviewEx* L) {
    return L->RootFolderNamespace().GetNameForParsing();
  };
  // Pane 2 is waited for, as its folder changes in three of the four rows. The focus must stay in
  // pane 1 whatever the panes show.
  QTRY_COMPARE(at(Main->LV12), Dir(second));
  QCOMPARE(at(Main->LV11), Dir(first));
  QCOMPARE(Main->ActivePane(), Main->LV11);
}

void TestPanesTogether::compareMarksBothPanes() {
  Put(Dir("a/only-left.txt"));
  Put(Dir("b/only-right.txt"));
  // Same bytes and the same set time on both sides, so the pair counts as equal and gets no mark.
  // Times left to the moment of writing could differ.
  Put(Dir("a/same.txt"), "s", 1600000000);
  Put(Dir("b/same.txt"), "s", 1600000000);
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_VERIFY(!Main->LV11->CompareMarksShown().isEmpty());
  QCOMPARE(Main->LV11->CompareMarksShown().keys(), QList<QByteArray>{"only-left.txt"});
  QCOMPARE(Main->LV12->CompareMarksShown().keys(), QList<QByteArray>{"only-right.txt"});
  QVERIFY(Main->LV11->MessageText().contains("1 only here"));
  // One command selects what is marked, in both panes: compare + copy to
  // the target pane copies what is missing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  // same.txt must not be among them: the selection is exactly the marked items. The copy below
  // then takes only-left.txt, as LV11 is still the active pane.
  QCOMPARE(Main->LV11->Controller()->SelectedRawPaths(),
           QList<QByteArray>{QFile::encodeName(Dir("a/only-left.txt"))});
  QCOMPARE(Main->LV12->Controller()->SelectedCount(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_COMPARE(Names(Dir("b")), (QStringList{"only-left.txt", "only-right.txt", "same.txt"}));
  // Another folder: its marks go.
  QVERIFY(Show(Main->LV12, Dir("c")));
  QVERIFY(Main->LV12->CompareMarksShown().isEmpty());
}

void TestPanesTogether::synchroniseAppliesAndUndoes() {
  Put(Dir("a/left.txt"), "L");
  Put(Dir("a/sub/deep.txt"), "D");
  Put(Dir("b/right.txt"), "R");
  // With sub on both sides the folder is no difference in itself, just the file in it. That makes
  // three rows: left.txt, deep.txt and right.txt.
  QDir().mkpath(Dir("b/sub"));
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  Main->SynchroniseWithTarget();
  QTRY_VERIFY(Main->SyncWindow());
  auto* sync = qobject_cast<TSyncDialog*>(Main->SyncWindow());
  QVERIFY(sync);
  auto* rows = sync->findChild<QTreeWidget*>(QStringLiteral("SyncRows"));
  QCOMPARE(rows->topLevelItemCount(), 3);
  // "L" and "D" are one byte each and go right, 2 bytes together; "R" is one byte and goes left.
  QCOMPARE(sync->DryRunText(),
           QStringLiteral("2 files (2 bytes) to the right, 1 file (1 bytes) to the left."));
  // A row changed: right.txt is left as it is.
  rows->setFocus();
  rows->setCurrentItem(rows->findItems("right.txt", Qt::MatchExactly).first());
  // One press of Space turns the copy to the left into leaving the file alone, so the summary
  // loses its left part.
  QTest::keyClick(rows, Qt::Key_Space);
  QCOMPARE(sync->DryRunText(),
           QStringLiteral("2 files (2 bytes) to the right, 1 left as they are."));
  sync->accept();
  QTRY_COMPARE(Names(Dir("b")), (QStringList{"left.txt", "right.txt", "sub"}));
  QTRY_COMPARE(Names(Dir("b/sub")), QStringList{"deep.txt"});
  QCOMPARE(Names(Dir("a")), (QStringList{"left.txt", "sub"}));
  // Compared again once done: only what was left marks.
  QTRY_COMPARE(Main->LV12->CompareMarksShown().keys(), QList<QByteArray>{"right.txt"});
  QTRY_COMPARE(ops_->Pending(), 0);
  // The whole synchronisation is one step in the history, although it copied into two folders.
  QVERIFY(Main->LV11->Commands()->UndoText().startsWith("Undo Synchronise"));
  Main->LV11->Commands()->Undo();
  // The undo takes the items back one after the other: b can be as it was
  // while deep.txt is still to go.
  QTRY_COMPARE(Names(Dir("b")), (QStringList{"right.txt", "sub"}));
  // sub was in b before, so it stays and just the file copied into it goes.
  QTRY_COMPARE(Names(Dir("b/sub")), QStringList{});
  QTRY_COMPARE(ops_->Pending(), 0);
}

void TestPanesTogether::linkedPanesEnterWhereTheFolderIs() {
  QDir().mkpath(Dir("a/both/deeper"));
  QDir().mkpath(Dir("b/both/deeper"));
  QDir().mkpath(Dir("a/left-only"));
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  // The key is pressed in one pane but links both, since the link joins the active pane and its
  // target.
  QVERIFY(Main->PaneLinked(Main->LV11) && Main->PaneLinked(Main->LV12));
  QVERIFY(Main->CB12->LinkedMark());
  const auto at = [](TVirtualExplorerListviewEx* L) {
    return L->RootFolderNamespace().GetNameForParsing();
  };
  QVERIFY(Show(Main->LV11, Dir("a/both")));
  QTRY_COMPARE(at(Main->LV12), Dir("b/both"));
  QVERIFY(Show(Main->LV12, Dir("b/both/deeper")));  // either pane leads
  QTRY_COMPARE(at(Main->LV11), Dir("a/both/deeper"));
  // Going up is followed as well: from deeper to both, and with the next call from both to the
  // starting folder.
  Main->LV11->BrowseToPrevLevel();
  QTRY_COMPARE(at(Main->LV12), Dir("b/both"));
  Main->LV11->BrowseToPrevLevel();
  QTRY_COMPARE(at(Main->LV12), Dir("b"));
  // A sub-folder on one side only: the other pane says so and stays.
  QVERIFY(Show(Main->LV11, Dir("a/left-only")));
  QTRY_VERIFY(Main->LV12->MessageText().contains("left-only"));
  QCOMPARE(at(Main->LV12), Dir("b"));
  // The pane that stayed is in step again when the other comes back, and
  // does not go up past where it was.
  Main->LV11->BrowseToPrevLevel();
  QTRY_COMPARE(at(Main->LV11), Dir("a"));
  // A pane follows an Up at once, without a worker: had it followed, the
  // events handled now would have moved it.
  QCoreApplication::processEvents();
  QCOMPARE(at(Main->LV12), Dir("b"));
  QVERIFY(Show(Main->LV11, Dir("a/both")));
  QTRY_COMPARE(at(Main->LV12), Dir("b/both"));
  Main->LV11->BrowseToPrevLevel();
  QTRY_COMPARE(at(Main->LV12), Dir("b"));
  // Unlinked, each goes its own way.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(!Main->PaneLinked(Main->LV11) && !Main->PaneLinked(Main->LV12));
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV11, Dir("a/both")));
  // Had the panes still been linked, a look for b/both would have run on a
  // worker and moved the other pane once answered.
  QVERIFY(WaitForWorkers(std::chrono::seconds(20)));
  QCoreApplication::processEvents();
  QCOMPARE(at(Main->LV12), Dir("b"));
}

void TestPanesTogether::tabsComeBack() {
  Put(Dir("b/picked.txt"));
  QDir().mkpath(Dir("a/inner"));
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(!Main->TabBarOf(Main->LV11));  // no tab bar with one tab
  // Measured without a tab bar. The bar takes its room from the pane, so the height must be less
  // once there are two tabs.
  const int height = Main->LV11->Height();
  Main->LV11->setFocus();
  QTRY_COMPARE(Main->ActivePane(), Main->LV11);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
  QCOMPARE(Main->TabCount(Main->LV11), 2);
  QTabBar* bar = Main->TabBarOf(Main->LV11);
  QVERIFY(bar && bar->isVisible());
  QVERIFY(Main->LV11->Height() < height);
  QVERIFY(Show(Main->LV11, Dir("b")));
  Select(Main->LV11, {"picked.txt"});
  // Set on the second tab, as is the selection. The first tab must still be in vsxList when it
  // comes back, which shows that the style belongs to the tab.
  Main->LV11->SetViewStyle(vsxReport);
  QCOMPARE(bar->tabText(1), QStringLiteral("b"));
  // The first tab comes back as it was left; Ctrl+Shift+Tab and
  // Ctrl+Tab step through the tabs, Ctrl+PgUp too.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                  Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(Main->CurrentTab(Main->LV11), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(Main->CurrentTab(Main->LV11), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  QTRY_COMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("a"));
  QCOMPARE(Main->LV11->ViewStyle(), vsxList);
  QVERIFY(Listed(Main->LV11));
  // A middle click on a folder opens it in a new tab.
  const QModelIndex inner = Main->LV11->FindNode(Dir("a/inner")).Index();
  QTest::mouseClick(Main->LV11->CurrentView()->viewport(), Qt::MiddleButton, {},
                    Main->LV11->CurrentView()->visualRect(inner).center());
  // The new tab goes in right after the current one and becomes current: a, inner, b. The tab with
  // b so moves from index 1 to 2, the one selected next.
  QCOMPARE(Main->TabCount(Main->LV11), 3);
  QCOMPARE(Main->CurrentTab(Main->LV11), 1);
  QTRY_COMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("a/inner"));
  Main->SelectTab(Main->LV11, 2);
  QVERIFY(Listed(Main->LV11));
  Restart();
  QCOMPARE(Main->TabCount(Main->LV11), 3);
  QCOMPARE(Main->CurrentTab(Main->LV11), 2);
  QVERIFY(Listed(Main->LV11));
  QCOMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("b"));
  QCOMPARE(Main->LV11->ViewStyle(), vsxReport);
  // The selection can come back after the listing is complete, so it is waited for.
  QTRY_COMPARE(Main->LV11->Controller()->SelectedRawPaths(),
               QList<QByteArray>{QFile::encodeName(Dir("b/picked.txt"))});
  QCOMPARE(Main->TabTitle(Main->LV11, 0), QStringLiteral("a"));
  QCOMPARE(Main->TabTitle(Main->LV11, 1), QStringLiteral("inner"));
  // Closing down to one tab hides the bar; the composition is as before.
  Main->CloseTab(Main->LV11, 0);
  Main->CloseTab(Main->LV11, 0);
  QCOMPARE(Main->TabCount(Main->LV11), 1);
  // A bar that was made is kept and hidden. After the restart with one tab none is made, hence the
  // null check there.
  QVERIFY(!Main->TabBarOf(Main->LV11)->isVisible());
  QCOMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("b"));
  Restart();
  QCOMPARE(Main->TabCount(Main->LV11), 1);
  QVERIFY(!Main->TabBarOf(Main->LV11));
}

void TestPanesTogether::dropOnATabGoesIntoItsFolder() {
  Put(Dir("c/dropped.txt"));
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  Main->NewTab(Main->LV11, TNamespace::FromPath(Dir("b")));
  QTabBar* bar = Main->TabBarOf(Main->LV11);
  QVERIFY(bar);
  QCOMPARE(Main->CurrentTab(Main->LV11), 1);
  // Dropped on the first tab, not the one shown: into that tab's folder.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Dir("c/dropped.txt"))});
  const QPoint at = bar->tabRect(0).center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::ControlModifier);
  QApplication::sendEvent(bar, &enter);
  QVERIFY(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                      Qt::ControlModifier);
  QApplication::sendEvent(bar, &move);
  QVERIFY(move.isAccepted());
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(bar, &drop);
  QVERIFY(drop.isAccepted());
  QTRY_COMPARE(Names(Dir("a")), QStringList{"dropped.txt"});
  // b is the folder on screen and must stay empty. Dropping must not change the current tab
  // either.
  QCOMPARE(Names(Dir("b")), QStringList{});
  QCOMPARE(Names(Dir("c")), QStringList{"dropped.txt"});  // Ctrl: a copy
  QCOMPARE(Main->CurrentTab(Main->LV11), 1);
}

// Two workspaces that differ in layout, folder and tabs: Photos has two panes with a in the first;
// Work has four with c in the first and a second tab in LV21.
void TestPanesTogether::workspacesComeBack() {
  Open(1);
  QVERIFY(Show(Main->LV11, Dir("a")));
  QVERIFY(Show(Main->LV12, Dir("b")));
  Main->SaveWorkspace(QStringLiteral("Photos"));
  Main->N2x2Click(nullptr);
  QVERIFY(Show(Main->LV11, Dir("c")));
  Main->NewTab(Main->LV21, TNamespace::FromPath(Dir("b")));
  Main->SaveWorkspace(QStringLiteral("Work"));
  QCOMPARE(Main->WorkspaceNames(), (QStringList{"Photos", "Work"}));
  QVERIFY(Main->SwitchToWorkspace(QStringLiteral("Photos")));
  QCOMPARE(Main->GetLayout(), 1);
  QTRY_COMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("a"));
  // The second tab belongs to Work. LV21 is not on screen in this layout, yet its tabs must be put
  // back too.
  QCOMPARE(Main->TabCount(Main->LV21), 1);
  QCOMPARE(Main->CurrentWorkspace(), QStringLiteral("Photos"));
  Restart();
  // The last workspace comes back, and the other one is still there.
  QCOMPARE(Main->CurrentWorkspace(), QStringLiteral("Photos"));
  QCOMPARE(Main->GetLayout(), 1);
  QTRY_COMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("a"));
  // Chosen in the pane menu, whose entries are made anew as it switches.
  TMenuItem* work = nullptr;
  for (int i = 0; i < Main->MIWorkspaces->Count(); ++i)
    if (Main->MIWorkspaces->Items(i)->Caption() == QLatin1String("Work"))
      work = Main->MIWorkspaces->Items(i);
  QVERIFY(work);
  work->Click();
  QCOMPARE(Main->CurrentWorkspace(), QStringLiteral("Work"));
  QVERIFY2(Main->ActivePane()->MessageText().contains(QStringLiteral("“Work”")),
           qPrintable(Main->ActivePane()->MessageText()));
  QCOMPARE(Main->GetLayout(), 3);
  QTRY_COMPARE(Main->LV11->RootFolderNamespace().GetNameForParsing(), Dir("c"));
  QCOMPARE(Main->TabCount(Main->LV21), 2);
  // The pane menu lists them, the current one marked.
  const auto listed = [] {
    QStringList names;
    for (int i = 0; i < Main->MIWorkspaces->Count(); ++i)
      if (Main->MIWorkspaces->Items(i)->RadioItem())
        names << Main->MIWorkspaces->Items(i)->Caption() +
                     (Main->MIWorkspaces->Items(i)->Checked() ? "*" : "");
    return names;
  };
  QTRY_COMPARE(listed(), (QStringList{"Photos", "Work*"}));
}

#include "TestMain.h"
// The class is declared in this source file, so the moc output for its Q_OBJECT has to be included
// here as well.
HEXAPANE_TEST_MAIN(TestPanesTogether)
#include "tst_panestogether.moc"
