// The main window: composition, registry, creation handler, deferred
// activation, close handler and the up buttons.
#include <sys/stat.h>

#include <QLabel>
#include <QtTest>

#include "MainWindowSetup.h"
#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "mainwindow/Registry.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpProgressWindow.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"

// Follows the main window through its stages: bare construction, creation, activation by timer
// ticks, and closing. Tests of the constructed state build TMain themselves, while the others call
// Create, which sets the work area and the global Main and runs the creation handler. Creation
// fills the global ListViews and starts RefreshTimer but leaves the panes inactive, so tests that
// browse or watch folders call Tick first. The progress window test needs no TMain: it joins its
// own file operations to a plain owner widget.
class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void compositionNamesAndNesting();
  void initialGeometry();
  void menuItems();
  void formCreateGeometry_data();
  void formCreateGeometry();
  void registry();
  void registryBeforeCreation();
  void exceptionInFormCreateIsShown();
  void activationTicks();
  void formCloseUnregisters();
  void progressWindowOverTheWindowListsWhatWaits();
  void upButtons();
  void watchFollowsThePane_data();
  void watchFollowsThePane();
  void incrementalSearchComparison_data();
  void incrementalSearchComparison();

 private:
  // Stops after creation. The panes are not active until the test ticks RefreshTimer.
  void Create(QRect workArea = QRect(0, 0, 1366, 728));
  std::unique_ptr<TMain> main_;
  // Each entry is the box's caption and its text, joined by a bar.
  QStringList boxes_;
};

void TestMainWindow::init() {
  testsupport::RecordMessageBoxes(&boxes_);
}

void TestMainWindow::cleanup() {
  testsupport::DestroyMain(main_);
}

void TestMainWindow::Create(QRect workArea) {
  // Has to come before DoCreate, which derives the window's place and size from the work area.
  testsupport::UseWorkArea(workArea);
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  main_->DoCreate();
}

void TestMainWindow::compositionNamesAndNesting() {
  main_ = std::make_unique<TMain>(nullptr);
  TMain* m = main_.get();
  // A sample of child and parent names, with at least one for each kind of control. Names are
  // compared rather than pointers, because lookups by name depend on them.
  const std::pair<const char*, const char*> parentOf[] = {
      {"VP01", "Main"}, {"VS01", "Main"}, {"VP02", "Main"}, {"HP11", "VP01"},
      {"HS11", "VP01"}, {"HP13", "VP01"}, {"HP21", "VP02"}, {"HS22", "VP02"},
      {"BP12", "HP12"}, {"PD12", "BP12"}, {"UP12", "PD12"}, {"CB12", "BP12"},
      {"LV12", "HP12"}, {"LV23", "HP23"}, {"CB23", "BP23"}, {"UP23", "PD23"}};
  for (const auto& [child, parent] : parentOf) {
    auto* w = m->findChild<QWidget*>(child);
    // The null check comes before the parent is read, and the message names the missing control.
    QVERIFY2(w, child);
    QCOMPARE(w->parentWidget()->objectName(), QString::fromLatin1(parent));
  }
  // Every pane's controls tell a screen reader which pane they belong to.
  QVERIFY(m->LV21->accessibleName().contains("row 2, column 1"));
  QVERIFY(m->CB13->accessibleName().contains("row 1, column 3"));
  QVERIFY(m->UP22->accessibleName().contains("row 2, column 2"));
  // Construction alone activates nothing; that is left to the first timer tick.
  QVERIFY(!m->LV11->Active());
  QCOMPARE(m->CB11->Path(), QStringLiteral("CB11"));
  QCOMPARE(m->LV11->ViewStyle(), vsxReport);
  QCOMPARE(m->LV11->ExplorerComboBox(), m->CB11);
  QCOMPARE(m->CB22->VirtualExplorerTree(), m->LV22);
  QVERIFY(m->LV11->OnIncrementalSearch);
  QVERIFY(!m->LV12->OnIncrementalSearch);
  // Set at construction only: the first tick replaces the options with a set that lacks this one.
  QVERIFY(m->LV11->TreeOptions()->VETShellOptions().Contains(toShellColumnMenu));
  QVERIFY(!m->RefreshTimer->Enabled());
  QCOMPARE(m->RefreshTimer->Interval(), 1);
  QCOMPARE(m->EditTimer->Interval(), 200);
  // 4 stands for 2x3, the layout with all six panes.
  QCOMPARE(m->GetLayout(), 4);
  QCOMPARE(m->Caption(), QStringLiteral("Hexapane"));
  // A click on an up button must leave the keyboard focus where it was.
  QCOMPARE(m->UP11->Button()->focusPolicy(), Qt::NoFocus);
}

void TestMainWindow::initialGeometry() {
  main_ = std::make_unique<TMain>(nullptr);
  TMain* m = main_.get();
  // The sizes below add up to these: 300 + 3 + 300 + 3 + 307 = 913 across, and 320 + 3 + 348 = 671
  // down.
  QCOMPARE(m->ClientWidth(), 913);
  QCOMPARE(m->ClientHeight(), 671);
  // Positions are relative to the parent, so HP23 in the lower row still has a top of 0.
  auto rect = [](TControl* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); };
  QCOMPARE(rect(m->VP01), QRect(0, 0, 913, 320));
  QCOMPARE(rect(m->VS01), QRect(0, 320, 913, 3));
  QCOMPARE(rect(m->VP02), QRect(0, 323, 913, 348));
  QCOMPARE(rect(m->HP11), QRect(0, 0, 300, 320));
  QCOMPARE(rect(m->HS11), QRect(300, 0, 3, 320));
  QCOMPARE(rect(m->HP12), QRect(303, 0, 300, 320));
  QCOMPARE(rect(m->HS12), QRect(603, 0, 3, 320));
  QCOMPARE(rect(m->HP13), QRect(606, 0, 307, 320));
  QCOMPARE(rect(m->HP23), QRect(606, 0, 307, 348));
  QCOMPARE(rect(m->BP13), QRect(0, 0, 307, 24));
  QCOMPARE(rect(m->PD13), QRect(0, 0, 24, 24));
  QCOMPARE(rect(m->CB13), QRect(24, 0, 283, 24));
  QCOMPARE(rect(m->LV13), QRect(0, 24, 307, 296));
  // The list fills what the 24 pixel bar leaves: 348 - 24 = 324 here, and 320 - 24 = 296 in the
  // upper row.
  QCOMPARE(rect(m->LV23), QRect(0, 24, 307, 324));
}

void TestMainWindow::menuItems() {
  main_ = std::make_unique<TMain>(nullptr);
  TMain* m = main_.get();
  QStringList captions;
  for (int i = 0; i < m->PopupMenu->Items()->Count(); ++i)
    captions << m->PopupMenu->Items()->Items(i)->Caption();
  // The composition's items in their order, then the panes working
  // together and the workspaces after them, then finding items.
  QCOMPARE(captions, (QStringList{"New", "-", "Paste", "Paste Shortcut", "-", "Pane Style",
                                  "Arrange By", "-", "Configuration", "-", "Refresh", "-", "Panes",
                                  "Workspaces", "-", "Filter…", "Search…"}));
  QStringList configuration;
  for (int i = 0; i < m->MIConfiguration->Count(); ++i)
    configuration << m->MIConfiguration->Items(i)->Caption();
  QCOMPARE(configuration, (QStringList{"Layout", "Text Size", "Keys…"}));
  QStringList layout;
  for (int i = 0; i < m->MILayout->Count(); ++i) layout << m->MILayout->Items(i)->Caption();
  QCOMPARE(layout, (QStringList{"1x1", "1x2", "1x3", "2x2", "2x3", "-", "Autosize"}));
  // Radio items exclude each other within one group index. With the direction in group 1 and the
  // sort column in group 0, choosing one does not clear the other.
  QVERIFY(m->MISortAscending->RadioItem() && m->MISortAscending->GroupIndex() == 1);
  QVERIFY(m->MISortByDateModified->RadioItem() && m->MISortByDateModified->GroupIndex() == 0);
  QVERIFY(m->PasteShortcut1->OnClick);
  QVERIFY(m->MIRefresh->OnClick);
}

// The window takes nine tenths of the work area, with a margin of a twentieth at the left and top.
// For 1366 x 728 that is 1229.4 x 655.2 at 68.3, 36.4, without the fractions.
void TestMainWindow::formCreateGeometry_data() {
  QTest::addColumn<QRect>("workArea");
  QTest::addColumn<QRect>("window");
  QTest::newRow("1366 x 728") << QRect(0, 0, 1366, 728) << QRect(68, 36, 1229, 655);
  QTest::newRow("1920 x 1040") << QRect(0, 0, 1920, 1040) << QRect(96, 52, 1728, 936);
  // A panel at the top: the work area's offset is not added.
  QTest::newRow("taskbar at the top") << QRect(0, 40, 1920, 1040) << QRect(96, 52, 1728, 936);
}

void TestMainWindow::formCreateGeometry() {
  QFETCH(QRect, workArea);
  QFETCH(QRect, window);
  Create(workArea);
  QCOMPARE(QRect(Main->Left(), Main->Top(), Main->Width(), Main->Height()), window);
  QVERIFY(boxes_.isEmpty());
  // The space is shared as for 2x3, and every panel remembers its size.
  const int w = (Main->ClientWidth() - 6) / 3;
  QCOMPARE(Main->HP11->Width(), w);
  QCOMPARE(Main->HP22->Width(), w);
  // The third column takes what the division leaves. With a client width of 1229, (1229 - 6) / 3
  // gives 407 for the first two, and 1229 - 814 - 6 gives 409 here; the 6 is two splitters of 3
  // pixels.
  QCOMPARE(Main->HP13->Width(), Main->ClientWidth() - 2 * w - 6);
  QCOMPARE(Main->VP01->Height(), (Main->ClientHeight() - 3) / 2);
  // Tag holds the remembered size, so it must agree with the real one after creation.
  QCOMPARE(int(Main->HP13->Tag()), Main->HP13->Width());
  QCOMPARE(int(Main->VP02->Tag()), Main->VP02->Height());
  QCOMPARE(VirtualShellNotifyRefreshRate.load(), 250);
  // Creation ends with the timer running; its ticks activate the panes later.
  QVERIFY(Main->RefreshTimer->Enabled());
}

void TestMainWindow::registry() {
  Create();
  QCOMPARE(ListViews.size(), size_t(6));
  QCOMPARE(ListViews[0], Main->LV11);
  QCOMPARE(ListViews[5], Main->LV23);
  QCOMPARE(ComboOf(Main->LV12), Main->CB12);
  QCOMPARE(ListViewOf(Main->UP23), Main->LV23);
  // kPanes and ListViews must keep the same order, row by row: index 0 is LV11, index 3 is LV21
  // and index 5 is LV23. Code that pairs them by index relies on it.
  for (size_t i = 0; i < kPanes.size(); ++i) {
    const TPaneMembers& p = kPanes[i];
    const QString rc = QStringLiteral("%1%2").arg(p.Row).arg(p.Column);
    QCOMPARE(ListViews[i]->objectName(), "LV" + rc);
    QCOMPARE(ComboOf(ListViews[i])->objectName(), "CB" + rc);
    // UP is a pointer to member, so the table can be applied to whichever window Main points to.
    QCOMPARE(ListViewOf(Main->*p.UP), ListViews[i]);
  }
  QCOMPARE(ListViewOf(nullptr), nullptr);
  QCOMPARE(ComboOf(nullptr), nullptr);  // absent key: null
  // Hidden panes stay in the list.
  Main->N1x1Click(nullptr);
  QCOMPARE(ListViews.size(), size_t(6));
  // The index still leads to the same pane although 1x1 hides it, so positions do not depend on
  // the layout.
  QCOMPARE(ListViews[4], Main->LV22);
}

void TestMainWindow::registryBeforeCreation() {
  main_ = std::make_unique<TMain>(nullptr);
  // Other tests fill this global list, so finding it empty also shows that entries do not outlive
  // their window.
  QVERIFY(ListViews.empty());
  // Loops over the panes do nothing yet.
  TCloseAction action = caFree;
  main_->FormClose(main_.get(), action);
  main_->MITextSizeLargeClick(nullptr);
  // A size of 11 would mean that the handler had reached a pane without the registry.
  QVERIFY(main_->LV11->Font()->Size() != 11);
}

void TestMainWindow::exceptionInFormCreateIsShown() {
  // The provider throws when creation asks for the work area, which makes that step fail partway
  // through.
  Screen->WorkAreaProvider = []() -> QRect { throw Exception("No work area"); };
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  main_->DoCreate();
  // The exception does not leave DoCreate: it becomes a box with the program's name as caption,
  // and a full stop is added to the message.
  QCOMPARE(boxes_, QStringList{"Hexapane|No work area."});
  // The steps after the failing one did not run: no activation will come.
  QVERIFY(!main_->RefreshTimer->Enabled());
  QCOMPARE(ListViews.size(), size_t(6));  // steps before it did
  // A failed creation does not prevent showing the window, but its panes stay inactive.
  main_->Show();
  QVERIFY(main_->isVisible());
  QVERIFY(!main_->LV11->Active());
}

void TestMainWindow::activationTicks() {
  Create();
  TMain* m = Main;
  QVERIFY(!m->LV11->PopupMenu());
  // The first tick does all the activation checked in the loop; the second only has to stop the
  // timer.
  m->RefreshTimer->Tick();
  QCOMPARE(m->RefreshTicks(), 1);
  QVERIFY(m->RefreshTimer->Enabled());  // for the second tick
  for (TVirtualExplorerListviewEx* L : ListViews) {
    QVERIFY(L->Active());
    // The constructor left the style at vsxReport, so this value comes from the tick.
    QCOMPARE(L->ViewStyle(), vsxList);
    QCOMPARE(L->Font()->Size(), 9);
    QCOMPARE(ComboOf(L)->Font()->Size(), 9);
    QVERIFY(ComboOf(L)->Active());
    QCOMPARE(L->PopupMenu(), m->PopupMenu);
    QVERIFY(L->ShowHint());
    QVERIFY(L->ThumbsOptions()->DetailedHints());
    QCOMPARE(L->ThumbsOptions()->Highlight(), thNone);
    const auto shell = L->TreeOptions()->VETShellOptions();
    // The whole set is compared, so an extra option fails as well as a missing one.
    QVERIFY(shell == (TSet<TVETShellOption>{toRightAlignSizeColumn, toContextMenus, toDragDrop,
                                            toShellHints}));
    QVERIFY(ChangeNotifier()->IsRegistered(L->Controller()));
    QVERIFY(L->OnRootChanging);
    QCOMPARE(L->RootFolderNamespace(), TNamespace::Desktop());
  }
  m->RefreshTimer->Tick();
  QCOMPARE(m->RefreshTicks(), 2);
  QVERIFY(!m->RefreshTimer->Enabled());
  m->RefreshTimer->Tick();  // a third tick only counts
  QCOMPARE(m->RefreshTicks(), 3);
  QVERIFY(!m->RefreshTimer->Enabled());
  QVERIFY(boxes_.isEmpty());
}

void TestMainWindow::formCloseUnregisters() {
  Create();
  Main->RefreshTimer->Tick();
  // Shows that there was a registration to remove; otherwise the checks after closing could pass
  // with nothing done.
  QVERIFY(ChangeNotifier()->IsRegistered(Main->LV23->Controller()));
  TCloseAction action = caFree;
  Main->FormClose(Main, action);
  for (TVirtualExplorerListviewEx* L : ListViews)
    QVERIFY(!ChangeNotifier()->IsRegistered(L->Controller()));
  // The handler receives the action by reference and must leave it as the caller set it.
  QCOMPARE(action, caFree);
}

void TestMainWindow::upButtons() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkpath("a/b"));
  Create();
  Main->RefreshTimer->Tick();
  TVirtualExplorerListviewEx* L = Main->LV22;
  L->BrowseTo(TNamespace::FromPath(dir.path() + "/a/b"));
  // One click goes up one level, from a/b to a.
  Main->UP22->Click();
  QCOMPARE(L->RootFolderNamespace().GetNameForParsing(), dir.path() + "/a");
  // Only the six up buttons count.
  Main->PrevFolderClick(Main->LV11);
  Main->PrevFolderClick(nullptr);
  // Still at a: a sender that is no up button, or a null one, moves no pane.
  QCOMPARE(L->RootFolderNamespace().GetNameForParsing(), dir.path() + "/a");
}

void TestMainWindow::watchFollowsThePane_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<bool>("watched");
  QTest::newRow("a folder") << "folder" << true;
  QTest::newRow("a folder whose name is not UTF-8") << "raw" << true;
  QTest::newRow("Computer has no folder to watch") << "computer" << false;
}

void TestMainWindow::watchFollowsThePane() {
  QFETCH(QString, where);
  QFETCH(bool, watched);
  // Declared before the scope guard, so it is destroyed after it, when the folder with the
  // undecodable name is already gone.
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  // Kept as bytes throughout. The byte e9 alone is not valid UTF-8, so a trip through QString
  // would not give the same name back.
  const QByteArray raw = base + "/caf\xe9";
  const QByteArray sub = base + "/sub";
  QVERIFY(::mkdir(raw.constData(), 0700) == 0);
  // QTemporaryDir cannot remove a name that does not decode.
  const auto removeRaw = qScopeGuard([&] { ::rmdir(raw.constData()); });
  QVERIFY(::mkdir(sub.constData(), 0700) == 0);
  Create();
  Main->RefreshTimer->Tick();
  TVirtualExplorerListviewEx* L = Main->LV21;
  // Starts from a watched folder, so that the next step has a watch to move. For Computer the
  // empty result then means that the old watch was dropped.
  L->BrowseTo(TNamespace::FromPath(base));
  QCOMPARE(ChangeNotifier()->WatchFolder(L->Controller()), base);
  const TNamespace target = where == "computer" ? TNamespace::Computer()
                            : where == "raw"    ? TNamespace::FromPath(raw)
                                                : TNamespace::FromPath(sub);
  L->BrowseTo(target);
  const QByteArray expected = !watched ? QByteArray() : where == "raw" ? raw : sub;
  QCOMPARE(ChangeNotifier()->WatchFolder(L->Controller()), expected);
  // The other panes keep their own.
  QCOMPARE(ChangeNotifier()->WatchFolder(Main->LV11->Controller()),
           ChangeNotifier()->WatchFolder(Main->LV12->Controller()));
}

// A name matches when it begins with the typed text, whatever the case. Text longer than the name
// cannot match, so abc does not find ab.
void TestMainWindow::incrementalSearchComparison_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("matches");
  QTest::newRow("prefix") << "Report 7.pdf"
                          << "rep" << true;
  QTest::newRow("case ignored") << "readme"
                                << "READ" << true;
  QTest::newRow("whole name") << "abc"
                              << "abc" << true;
  QTest::newRow("longer than the name") << "ab"
                                        << "abc" << false;
  QTest::newRow("no match") << "zeta"
                            << "ze1" << false;
}

void TestMainWindow::incrementalSearchComparison() {
  QFETCH(QString, name);
  QFETCH(QString, typed);
  QFETCH(bool, matches);
  QTemporaryDir dir;
  QFile f(dir.path() + u'/' + name);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  Create();
  Main->RefreshTimer->Tick();
  TVirtualExplorerListviewEx* L = Main->LV11;
  L->BrowseTo(TNamespace::FromPath(dir.path()));
  // The folder's items may arrive after BrowseTo returns, so the node is waited for.
  QTRY_VERIFY(L->FindNode(f.fileName()));
  int result = 0;
  // The result starts at 0, which also means a match, so the handler must set another value in the
  // rows that expect none.
  Main->ListviewIncrementalSearch(L, L->FindNode(f.fileName()), typed, result);
  QCOMPARE(result == 0, matches);
}

namespace {
// Runs `shown` when the watched widget is shown.
class WhenShown : public QObject {
 public:
  explicit WhenShown(std::function<void()> shown) : shown_(std::move(shown)) {}
  // Returning false lets the event go on to the widget, so watching does not change how it is
  // shown.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) shown_();
    return false;
  }

 private:
  std::function<void()> shown_;
};
}  // namespace

void TestMainWindow::progressWindowOverTheWindowListsWhatWaits() {
  QTemporaryDir src, dst;
  // Each file is left empty and is closed when it goes out of scope at the end of its turn.
  for (const char* name : {"a.txt", "b.txt"}) {
    QFile f(src.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  // A file of the same name at the destination makes the first copy stop and ask.
  QFile old(dst.filePath("a.txt"));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.close();
  QWidget owner;
  owner.setGeometry(120, 90, 560, 420);
  owner.show();
  QVERIFY(QTest::qWaitForWindowExposed(&owner));
  FileOperations ops;
  // Declared after the operations it is given, so it is destroyed before them.
  TFileOpProgressWindow window(&ops, &owner);
  // Records the frame at the moment of showing, because the window may have grown by the time the
  // test looks.
  QRect shownAt;
  WhenShown watch([&] { shownAt = window.frameGeometry(); });
  window.installEventFilter(&watch);
  // The spies are attached before the first copy starts, so no early signal is missed.
  QSignalSpy asked(&ops, &FileOperations::questionAsked);
  QSignalSpy finished(&ops, &FileOperations::finished);
  // A question nobody answers holds the first copy; the second waits.
  const auto first =
      ops.Copy({QFile::encodeName(src.filePath("a.txt"))}, QFile::encodeName(dst.path()));
  ops.Copy({QFile::encodeName(src.filePath("b.txt"))}, QFile::encodeName(dst.path()));
  const QString second =
      QStringLiteral("Copying “b.txt” to “%1”").arg(QFileInfo(dst.path()).fileName());
  // Only the second copy is listed: the first is already under way and does not count as waiting.
  QCOMPARE(window.Waiting(), QStringList{second});
  QTRY_VERIFY(window.isVisible());
  // The question may have come while the window was awaited. wait() only sees new signals, so the
  // count is tested first.
  QVERIFY(asked.size() == 1 || asked.wait(10000));
  auto* waiting = window.findChild<QLabel*>(QStringLiteral("Waiting"));
  QVERIFY(waiting && waiting->isVisible());
  QVERIFY(waiting->text().contains(second));
  // Over the window, not in a corner of the screen: centred as it opened
  // (it may grow downwards afterwards, as lines come in).
  QVERIFY2((shownAt.center() - owner.frameGeometry().center()).manhattanLength() <= 2,
           qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(shownAt.x())
                          .arg(shownAt.y())
                          .arg(shownAt.width())
                          .arg(shownAt.height())));
  // Cancelling the first copy ends its question and lets the second one run. Both report finished,
  // the cancelled one included, hence two signals.
  ops.Cancel(first);
  QTRY_COMPARE(finished.size(), 2);
  QVERIFY(window.Waiting().isEmpty());
  // With nothing running or waiting the window must hide by itself, which may take a moment.
  QTRY_VERIFY(!window.isVisible());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
