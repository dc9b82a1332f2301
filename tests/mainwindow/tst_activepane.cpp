// The active pane and the keys between panes: Ctrl+1 … Ctrl+6, F6 and
// Shift+F6 in each layout, the address keys, the marker that follows the
// focus, and the status lines' key with its setting.
#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeWidget>
#include <QtTest>

#include "MainWindowSetup.h"
#include "mainwindow/MainImpl.h"
#include "mainwindow/PaneKeys.h"
#include "mainwindow/Panes.h"
#include "mainwindow/Registry.h"
#include "platform/shell/view/ListviewKeys.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFiles.h"

// Sends keys to a live main window and checks which pane becomes active, where the focus lands and
// what the settings file holds afterwards. QtTest runs init, the test and cleanup once for each
// data row, and a function ending in _data fills the table that its namesake fetches. Each test
// calls Open first: it writes a settings file, creates the window from it, ticks the refresh timer
// and waits for the window to be active. The tests then read the globals Main, ListViews and
// ComboOfListView. A message box at any point fails the test in cleanup.
class TestActivePane : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void keysFocusShownPanes_data();
  void keysFocusShownPanes();
  void markerFollowsTheFocus();
  void addressKeys_data();
  void addressKeys();
  void typedTextGoesWhenTheBoxIsLeft_data();
  void typedTextGoesWhenTheBoxIsLeft();
  void startsInTheFirstPanesList();
  void keysWindowListsEveryKey();
  void statusLinesKeyAndSetting_data();
  void statusLinesKeyAndSetting();
  void hiddenItemsKeysAndSetting_data();
  void hiddenItemsKeysAndSetting();

 private:
  // The extra text follows the Layout line directly, so plain keys land in the Main section; text
  // for another section has to bring its own header.
  void Open(int layout, const QByteArray& extraMain = {});
  // With no active pane the name is empty, so a comparison fails with a readable message instead
  // of following a null pointer.
  QString PaneName() const { return Main->ActivePane() ? Main->ActivePane()->objectName() : ""; }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TMain> main_;
  QStringList boxes_;
};

void TestActivePane::init() {
  testsupport::RecordMessageBoxes(&boxes_);
  testsupport::UseWorkArea();
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
}

// The window goes before the directory, because its settings file lives there. The boxes are
// checked last, so one raised while the window is destroyed counts too.
void TestActivePane::cleanup() {
  testsupport::DestroyMain(main_);
  dir_.reset();
  QVERIFY(boxes_.isEmpty());
}

void TestActivePane::Open(int layout, const QByteArray& extraMain) {
  QFile ini(dir_->filePath("settings.ini"));
  QVERIFY(ini.open(QIODevice::WriteOnly));
  // For layout 3 and an extra line StatusLine=No the file reads [Main], Layout=3, StatusLine=No.
  ini.write("[Main]\nLayout=" + QByteArray::number(layout) + "\n" + extraMain);
  // Closing flushes the text to disk before the window can read it.
  ini.close();
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  // The name is set before creation and before the first tick, so either step finds this test's
  // file and not another one.
  Main->SetSettingsFileName(ini.fileName());
  Main->DoCreate();
  // The tick is made by hand, so the panes are activated here without waiting for the timer.
  Main->RefreshTimer->Tick();
  Main->show();
  Main->activateWindow();
  // Focus changes and window shortcuts depend on an active window, so no key may be sent before
  // this.
  QVERIFY(QTest::qWaitForWindowActive(Main));
}

// Panes count row by row among the shown ones. In 2x2 these are LV11, LV12, LV21 and LV22, so
// Ctrl+3 means LV21, although LV13 comes third in the 2x3 layout. A number past the last shown
// pane changes nothing, while F6 and Shift+F6 wrap round at the ends.
void TestActivePane::keysFocusShownPanes_data() {
  QTest::addColumn<int>("layout");  // 0 1x1 … 4 2x3
  QTest::addColumn<QString>("from");
  QTest::addColumn<QKeyCombination>("key");
  QTest::addColumn<QString>("expected");
  const QKeyCombination f6(Qt::Key_F6), shiftF6(Qt::ShiftModifier, Qt::Key_F6);
  // The digit keys have consecutive codes, so n = 5 gives Key_5.
  auto ctrl = [](int n) { return QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + n)); };
  QTest::newRow("2x3 Ctrl+5") << 4 << "LV11" << ctrl(5) << "LV22";
  QTest::newRow("2x3 Ctrl+1") << 4 << "LV23" << ctrl(1) << "LV11";
  QTest::newRow("2x2 Ctrl+3 skips LV13") << 3 << "LV11" << ctrl(3) << "LV21";
  QTest::newRow("2x2 Ctrl+5: no fifth pane") << 3 << "LV12" << ctrl(5) << "LV12";
  QTest::newRow("1x3 Ctrl+3") << 2 << "LV11" << ctrl(3) << "LV13";
  QTest::newRow("1x1 Ctrl+2: nothing") << 0 << "LV11" << ctrl(2) << "LV11";
  QTest::newRow("2x3 F6") << 4 << "LV13" << f6 << "LV21";
  QTest::newRow("2x3 F6 wraps") << 4 << "LV23" << f6 << "LV11";
  QTest::newRow("2x3 Shift+F6 wraps") << 4 << "LV11" << shiftF6 << "LV23";
  QTest::newRow("2x2 F6 skips LV13") << 3 << "LV12" << f6 << "LV21";
  QTest::newRow("2x2 Shift+F6 skips LV13") << 3 << "LV21" << shiftF6 << "LV12";
  QTest::newRow("1x2 F6 wraps") << 1 << "LV12" << f6 << "LV11";
  QTest::newRow("1x1 F6 stays") << 0 << "LV11" << f6 << "LV11";
}

void TestActivePane::keysFocusShownPanes() {
  QFETCH(int, layout);
  QFETCH(QString, from);
  QFETCH(QKeyCombination, key);
  QFETCH(QString, expected);
  Open(layout);
  auto* start = Main->findChild<TVirtualExplorerListviewEx*>(from);
  QVERIFY(start);
  start->setFocus();
  // The starting pane must be active before the key is sent, since F6 moves relative to it.
  QTRY_COMPARE(PaneName(), from);
  // The key goes to whichever widget holds the focus, which may be a child of the list view.
  QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
  // Compared without a retry: the active pane has to change while the key is handled. Only the
  // focus below is given time to follow.
  QCOMPARE(PaneName(), expected);
  TVirtualExplorerListviewEx* active = Main->ActivePane();
  QTRY_VERIFY(active->isAncestorOf(QApplication::focusWidget()));
  // ListViews keeps the hidden panes as well, so a marker left behind on one of them fails here.
  for (TVirtualExplorerListviewEx* L : ListViews) {
    QCOMPARE(L->ActiveMarker(), L == active);
    QCOMPARE(ComboOfListView[L]->DrawnActive(), L == active);
  }
}

void TestActivePane::markerFollowsTheFocus() {
  Open(4);
  QCOMPARE(PaneName(), QStringLiteral("LV11"));
  // The focus in another pane's address box makes that pane active.
  Main->CB22->ComboBox()->lineEdit()->setFocus();
  QTRY_COMPARE(PaneName(), QStringLiteral("LV22"));
  QVERIFY(Main->LV22->accessibleDescription().startsWith(QStringLiteral("Active pane.")));
  QVERIFY(!Main->LV11->accessibleDescription().contains(QStringLiteral("Active")));
  // Seen at a glance: the active pane's items on a tint of the highlight,
  // its address box in a ring of it; the others plain.
  for (TVirtualExplorerListviewEx* L : ListViews) {
    const bool active = L == Main->LV22;
    const QPalette ring = ComboOfListView[L]->palette();
    // Comparing the equality with the flag tests both directions: LV22's box must have the
    // highlight colour, and the other five must not.
    QCOMPARE(ring.color(QPalette::Window) == ring.color(QPalette::Highlight), active);
    // Each pane has two item views, and both must carry the tint, whichever of them is in use.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(L->DetailsView()),
                                 static_cast<QAbstractItemView*>(L->MirrorView())})
      QCOMPARE(v->palette().color(QPalette::Base) == L->palette().color(QPalette::Base), !active);
  }
  // The up button takes no focus but acts on its pane.
  Main->PrevFolderClick(Main->UP13);
  QCOMPARE(PaneName(), QStringLiteral("LV13"));
  // A layout that hides the active pane moves the mark to a shown one.
  Main->N1x2Click(nullptr);
  // 1x2 shows LV11 and LV12 only. LV13 was active and is now hidden, so the mark falls to LV11.
  QCOMPARE(PaneName(), QStringLiteral("LV11"));
  QVERIFY(!Main->LV13->ActiveMarker());
}

void TestActivePane::addressKeys_data() {
  QTest::addColumn<QKeyCombination>("key");
  QTest::newRow("Ctrl+L") << QKeyCombination(Qt::ControlModifier, Qt::Key_L);
  QTest::newRow("Alt+D") << QKeyCombination(Qt::AltModifier, Qt::Key_D);
}

// Either key must focus the address box of the active pane and select its whole text, so that
// typing replaces the path.
void TestActivePane::addressKeys() {
  QFETCH(QKeyCombination, key);
  Open(4);
  Main->LV23->setFocus();
  QTRY_COMPARE(PaneName(), QStringLiteral("LV23"));
  QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
  QLineEdit* edit = Main->CB23->ComboBox()->lineEdit();
  QTRY_VERIFY(edit->hasFocus());
  // An empty box would make the next comparison pass with nothing selected.
  QVERIFY(!edit->text().isEmpty());
  QCOMPARE(edit->selectedText(), edit->text());
  // Esc goes back to the list.
  QTest::keyClick(edit, Qt::Key_Escape);
  QTRY_VERIFY(Main->LV23->isAncestorOf(QApplication::focusWidget()));
  QCOMPARE(PaneName(), QStringLiteral("LV23"));
}

// Four ways out of LV12's address box: Esc stays with its pane, F6 and Shift+F6 go to the
// neighbours LV13 and LV11, and Ctrl+5 jumps to the fifth pane, LV22.
void TestActivePane::typedTextGoesWhenTheBoxIsLeft_data() {
  QTest::addColumn<QKeyCombination>("key");
  QTest::addColumn<QString>("pane");  // where the keys act afterwards
  QTest::newRow("Esc") << QKeyCombination(Qt::Key_Escape) << "LV12";
  QTest::newRow("F6") << QKeyCombination(Qt::Key_F6) << "LV13";
  QTest::newRow("Shift+F6") << QKeyCombination(Qt::ShiftModifier, Qt::Key_F6) << "LV11";
  QTest::newRow("Ctrl+5") << QKeyCombination(Qt::ControlModifier, Qt::Key_5) << "LV22";
}

void TestActivePane::typedTextGoesWhenTheBoxIsLeft() {
  QFETCH(QKeyCombination, key);
  QFETCH(QString, pane);
  Open(4);
  Main->LV12->setFocus();
  QTRY_COMPARE(PaneName(), QStringLiteral("LV12"));
  QLineEdit* edit = Main->CB12->ComboBox()->lineEdit();
  // Taken before any typing, as the reference for the text that must come back.
  const QString shown = edit->text();
  QVERIFY(!shown.isEmpty());
  // Every key goes where the window's own keys go: to the focus widget,
  // with the window's shortcuts in force.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
  QTRY_VERIFY(edit->hasFocus());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/typed/elsewhere"));
  // An exact match shows that the typed text replaced the selected path and was not added to it.
  QCOMPARE(edit->text(), QStringLiteral("/typed/elsewhere"));
  QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
  QTRY_COMPARE(PaneName(), pane);
  QVERIFY(Main->ActivePane()->isAncestorOf(QApplication::focusWidget()));
  // The box shows the folder its pane shows again.
  QCOMPARE(edit->text(), shown);
  // The root is still the Desktop, so leaving the box did not browse to the typed path.
  QCOMPARE(Main->LV12->RootFolderNamespace(), TNamespace::Desktop());
}

void TestActivePane::startsInTheFirstPanesList() {
  Open(4);
  // Nothing has been clicked or focused by the test: the window itself must put the focus here.
  QTRY_VERIFY(Main->LV11->isAncestorOf(QApplication::focusWidget()));
  QCOMPARE(PaneName(), QStringLiteral("LV11"));
  // Down moves in the list; the pane stays where it is.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QCOMPARE(Main->LV11->RootFolderNamespace(), TNamespace::Desktop());
  QVERIFY(Main->LV11->isAncestorOf(QApplication::focusWidget()));
}

void TestActivePane::keysWindowListsEveryKey() {
  Open(4);
  // The keys window does not exist until F1 asks for it, and the pointer is null until then.
  QVERIFY(!Main->KeysWindow());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  QWidget* window = Main->KeysWindow();
  QVERIFY(window && window->isVisible());
  auto* list = window->findChild<QTreeWidget*>(QStringLiteral("KeysList"));
  QVERIFY(list);
  // Rows are looked up by command text, so a second row with the same command would replace the
  // first.
  QMap<QString, QString> rows;  // command: keys
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    rows.insert(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1));
  // Every key of both tables, under its command; and the window's keys
  // are the window's shortcuts.
  QList<QKeySequence> shortcuts;
  for (const QShortcut* s : Main->findChildren<QShortcut*>()) shortcuts << s->key();
  for (const TWindowKey& k : WindowKeys())
    for (const QKeySequence& key : k.keys) {
      // One command may have several keys in its row, so each key is searched for within the text.
      QVERIFY2(rows.value(k.title).contains(key.toString(QKeySequence::NativeText)), k.title);
      QVERIFY(shortcuts.contains(key));
    }
  // List keys are compared as whole entries after a split at the commas; a search within the text
  // would find Up inside PgUp.
  for (const TListKey& k : ListKeys())
    QVERIFY2(rows.value(k.title)
                 .split(QStringLiteral(", "))
                 .contains(QKeySequence(k.key).toString(QKeySequence::NativeText)),
             k.title);
  // A list key that the table names does what it says: Backspace goes up.
  Main->LV11->BrowseTo(TNamespace::Computer());
  Main->LV11->setFocus();
  QTRY_VERIFY(Main->LV11->isAncestorOf(QApplication::focusWidget()));
  // The key comes from the table itself, so the table must have an entry for plain Backspace.
  QTest::keyClick(QApplication::focusWidget(), FindListKey(Qt::Key_Backspace, {})->key.key());
  QTRY_COMPARE(Main->LV11->RootFolderNamespace(), TNamespace::Desktop());
}

// A file without the key counts as shown, so settings saved before the key existed keep the lines.
void TestActivePane::statusLinesKeyAndSetting_data() {
  QTest::addColumn<QByteArray>("stored");  // the Main section's extra line
  QTest::addColumn<bool>("shown");
  QTest::newRow("older file without the key") << QByteArray() << true;
  QTest::newRow("shown") << QByteArray("StatusLine=Yes\n") << true;
  QTest::newRow("hidden") << QByteArray("StatusLine=No\n") << false;
}

void TestActivePane::statusLinesKeyAndSetting() {
  QFETCH(QByteArray, stored);
  QFETCH(bool, shown);
  Open(4, stored);
  QCOMPARE(Main->StatusLinesShown(), shown);
  for (TVirtualExplorerListviewEx* L : ListViews) QCOMPARE(L->StatusLineVisible(), shown);
  Main->LV12->setFocus();
  QTRY_COMPARE(PaneName(), QStringLiteral("LV12"));
  // Unlike the hidden items' keys, this one switches the lines of all panes, though only LV12 has
  // the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash, Qt::ControlModifier);
  QCOMPARE(Main->StatusLinesShown(), !shown);
  for (TVirtualExplorerListviewEx* L : ListViews) QCOMPARE(L->StatusLineVisible(), !shown);
  Main->SaveSettings();
  TIniFile ini(Main->SettingsFileName());
  // The saved value is the toggled one: a start with No ends as Yes. The question mark would come
  // back if the key had not been written.
  QCOMPARE(ini.ReadString("Main", "StatusLine", "?"), shown ? "No" : "Yes");
}

void TestActivePane::hiddenItemsKeysAndSetting_data() {
  QTest::addColumn<QByteArray>("stored");  // the LV22 section, or none
  QTest::addColumn<bool>("shown");
  QTest::newRow("older file without the key") << QByteArray() << true;
  QTest::newRow("hidden") << QByteArray("[LV22]\nShowHidden=No\n") << false;
}

void TestActivePane::hiddenItemsKeysAndSetting() {
  QFETCH(QByteArray, stored);
  QFETCH(bool, shown);
  // The leading newline ends the Main section's lines, and the stored text then opens a section of
  // its own for LV22.
  Open(4, "\n" + stored);
  QCOMPARE(Main->LV22->ShowHiddenItems(), shown);
  // LV21 has no stored value in either row and so shows hidden items.
  QVERIFY(Main->LV21->ShowHiddenItems());
  Main->LV22->setFocus();
  QTRY_COMPARE(PaneName(), QStringLiteral("LV22"));
  // Each key toggles the active pane only.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
  QCOMPARE(Main->LV22->ShowHiddenItems(), !shown);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::AltModifier);
  QCOMPARE(Main->LV22->ShowHiddenItems(), shown);
  // A third toggle leaves the pane opposite to its start, so the saved value must differ from the
  // stored one: No becomes shown, hidden, shown, and is saved as Yes.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
  for (TVirtualExplorerListviewEx* L : ListViews)
    QCOMPARE(L->ShowHiddenItems(), L == Main->LV22 ? !shown : true);
  Main->SaveSettings();
  TIniFile ini(Main->SettingsFileName());
  QCOMPARE(ini.ReadString("LV22", "ShowHidden", "?"), shown ? "No" : "Yes");
  // Panes that were never toggled are written too, with their default.
  QCOMPARE(ini.ReadString("LV21", "ShowHidden", "?"), "Yes");
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestActivePane)
#include "tst_activepane.moc"
