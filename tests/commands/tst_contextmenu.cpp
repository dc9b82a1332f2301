// The context menu's handlers: the pane under the popup point, the marks,
// and the view, sort, refresh and text-size commands; one right-click end to
// end through a real popup.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QtTest>

#include "MainFixture.h"
#include "mainwindow/Registry.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/vcl/Application.h"

namespace {

// An empty name is how the data rows write "no pane expected", so it must give null. The lookup is
// by object name, and the early return keeps the answer from hanging on how findChild treats an
// empty one.
TVirtualExplorerListviewEx* PaneNamed(TMain* m, const QString& name) {
  return name.isEmpty() ? nullptr : m->findChild<TVirtualExplorerListviewEx*>(name);
}

// The index runs from 0 to 4, in the order 1x1, 1x2, 1x3, 2x2, 2x3, and is not checked.
// layoutMarks_data numbers its rows in the same order, so a layout put in the middle here must go
// into that list at the same place.
void ApplyLayout(TMain* m, int layout) {
  const std::function<void(TObject*)> presets[] = {
      [m](TObject* s) { m->N1x1Click(s); }, [m](TObject* s) { m->N1x2Click(s); },
      [m](TObject* s) { m->N1x3Click(s); }, [m](TObject* s) { m->N2x2Click(s); },
      [m](TObject* s) { m->N2x3Click(s); }};
  presets[layout](nullptr);
}

// Looks only at the direct entries, in menu order. Comparing the result with a one-element list
// therefore proves two things at once: the expected entry is marked, and the mark of an earlier
// opening is gone from the others.
QStringList Checked(TMenuItem* parent) {
  QStringList marks;
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Items(i)->Checked()) marks << parent->Items(i)->Caption();
  return marks;
}

// The names are picked so that sorting by name and by extension differ: by name a.zz, b.aa, c.mm,
// by extension b.aa, c.mm, a.zz. typeSwitchesToExtensionSort depends on this and on there being
// nothing else in the folder.
bool MakeFiles(const QString& folder) {
  const QDir d(folder);
  if (!d.mkpath("sub")) return false;
  for (const char* name : {"a.zz", "b.aa", "c.mm"}) {
    QFile f(d.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return false;
  }
  return true;
}

}  // namespace

// Qt Test calls init() and cleanup() around each data row, so a row starts with a newly created
// window. The account and folder_ live for the whole run: a test that adds to folder_ must take
// its files away again, as the paste test does with Undo.
class TestContextMenu : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init() { main_.Create(); }
  void cleanup() { main_.Destroy(); }
  void paneAtPoint_data();
  void paneAtPoint();
  void noPaneNoMenu();
  void styleMarks_data();
  void styleMarks();
  void textSizeMarks_data();
  void textSizeMarks();
  void layoutMarks_data();
  void layoutMarks();
  void sortKeyMarks_data();
  void sortKeyMarks();
  void directionFollowsEachPane();
  void sortByColumnCaption_data();
  void sortByColumnCaption();
  void typeSwitchesToExtensionSort();
  void refreshKeepsDescendingSort();
  void textSizeReachesHiddenPanes();
  void rightClickOpensTheMenuAndAppliesACommand();
  void pasteShortcutLinksToTheClipboardFiles();

 private:
  TTestAccount account_;
  TMainFixture main_;
  QTemporaryDir folder_;
};

// Runs before the first init(), so the account's folders are in place before a window is created.
// If a check fails here, Qt Test runs none of the tests.
void TestContextMenu::initTestCase() {
  QVERIFY(account_.Make());
  QVERIFY(MakeFiles(folder_.path()));
}

// A row gives the layout's index for ApplyLayout, the pane to measure from, an offset, and the
// pane that must be found there. An empty expected name means that the point belongs to no pane.
void TestContextMenu::paneAtPoint_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<QString>("pane");
  QTest::addColumn<int>("dx");
  QTest::addColumn<int>("dy");
  QTest::addColumn<QString>("expected");
  // Offsets from the pane's column panel: -1 is its last pixel, and a
  // negative 0 is its right or bottom edge (outside), written as 9999.
  QTest::newRow("top-left corner") << 4 << "LV12" << 0 << 0 << "LV12";
  QTest::newRow("bottom-right pixel") << 4 << "LV12" << -1 << -1 << "LV12";
  // The test replaces 9999 by the panel's width. With a panel 400 wide the pixels are 0 to 399, so
  // x = 400 is the first one outside.
  QTest::newRow("right edge is outside") << 4 << "LV11" << 9999 << 0 << "";
  QTest::newRow("bottom edge is outside") << 4 << "LV11" << 0 << 9999 << "";
  QTest::newRow("bottom row") << 4 << "LV23" << 5 << 5 << "LV23";
  QTest::newRow("1x1 fills the window") << 0 << "LV11" << -1 << -1 << "LV11";
  // In 2x2 the hidden third column keeps bounds that cover part of LV22.
  QTest::newRow("2x2: LV22, not the hidden LV13") << 3 << "LV22" << 500 << 10 << "LV22";
  QTest::newRow("2x2: LV12, not the hidden LV13") << 3 << "LV12" << 500 << 10 << "LV12";
  QTest::newRow("2x2: LV22's far corner") << 3 << "LV22" << -2 << -2 << "LV22";
  QTest::newRow("2x2: LV12's far corner") << 3 << "LV12" << -2 << 5 << "LV12";
  QTest::newRow("2x2: LV21") << 3 << "LV21" << 10 << 10 << "LV21";
}

void TestContextMenu::paneAtPoint() {
  QFETCH(int, layout);
  QFETCH(QString, pane);
  QFETCH(int, dx);
  QFETCH(int, dy);
  QFETCH(QString, expected);
  TMain* m = main_.Get();
  // One row of three in a taller window; then the layout, a lower first
  // row (the row splitter dragged up) and a wider window: the third
  // column's panel, hidden in 2x2, keeps its height and place, over the
  // second row.
  ApplyLayout(m, 2);
  m->SetClientHeight(m->ClientHeight() + 300);
  ApplyLayout(m, layout);
  // Only a layout with a second row has a row splitter to drag; the 1x1 row of the table leaves
  // the height alone.
  if (m->VP02->Visible()) m->VP01->SetHeight(m->VP01->Height() / 2);
  m->SetClientWidth(m->ClientWidth() + 700);
  TVirtualExplorerListviewEx* L = PaneNamed(m, pane);
  auto* panel = static_cast<TControl*>(L->parentWidget());
  // Read only now, because the steps above change the panel's size; a width taken earlier would
  // put the point somewhere else.
  if (dx == 9999) dx = panel->Width();
  if (dy == 9999) dy = panel->Height();
  const QPoint p = PointInPane(L, dx, dy);
  QCOMPARE(m->PaneAtPoint(p.x(), p.y()), PaneNamed(m, expected));
}

void TestContextMenu::noPaneNoMenu() {
  TMain* m = main_.Get();
  // This first opening makes LV11 the current pane. Without it, the null check below would pass
  // even if a failed opening left the earlier pane in place.
  QVERIFY(OpenMenuOver(m, m->LV11));
  // On the splitter between two panes: no pane, no menu, no error box.
  auto* panel = static_cast<TControl*>(m->LV11->parentWidget());
  // The panel's last pixel is at Width() - 1, so Width() + 1 is the second pixel past its edge.
  const QPoint splitter = PointInPane(m->LV11, panel->Width() + 1, 10);
  QVERIFY(!OpenMenuAt(m, splitter));
  QCOMPARE(m->GetCurrentListView(), nullptr);
  // Now through the menu's own Popup, which would show it. A menu object may be left from before,
  // so it is enough that there is none or that it is not visible.
  m->PopupMenu->Popup(splitter.x(), splitter.y());
  QVERIFY(!m->PopupMenu->ShownMenu() || !m->PopupMenu->ShownMenu()->isVisible());
  QVERIFY(main_.Boxes().isEmpty());
}

void TestContextMenu::styleMarks_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<QString>("marked");
  QTest::newRow("large icons") << int(vsxIcon) << "Large Icons";
  QTest::newRow("small icons") << int(vsxSmallIcon) << "Small Icons";
  QTest::newRow("list") << int(vsxList) << "List";
  QTest::newRow("details") << int(vsxReport) << "Details";
  QTest::newRow("thumbnails") << int(vsxThumbs) << "Thumbnails";
}

void TestContextMenu::styleMarks() {
  QFETCH(int, style);
  QFETCH(QString, marked);
  TMain* m = main_.Get();
  // Another pane first, in another style: the marks follow the pane.
  m->LV11->SetViewStyle(style == vsxThumbs ? vsxIcon : vsxThumbs);
  QVERIFY(OpenMenuOver(m, m->LV11));
  m->LV23->SetViewStyle(TViewStyleEx(style));
  QVERIFY(OpenMenuOver(m, m->LV23));
  QCOMPARE(Checked(m->MIPaneStyle), QStringList{marked});
}

// Sizes 9, 10 and 11 have an entry each. 12 has none and is marked as Medium, not as Large, which
// would be the nearest.
void TestContextMenu::textSizeMarks_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<QString>("marked");
  QTest::newRow("9") << 9 << "Small";
  QTest::newRow("10") << 10 << "Medium";
  QTest::newRow("11") << 11 << "Large";
  QTest::newRow("12") << 12 << "Medium";
}

void TestContextMenu::textSizeMarks() {
  QFETCH(int, points);
  QFETCH(QString, marked);
  TMain* m = main_.Get();
  // Set on the pane's font directly and not through a menu command, so the mark can only come from
  // reading the pane when the menu opens.
  m->LV21->Font()->SetSize(points);
  QVERIFY(OpenMenuOver(m, m->LV21));
  QCOMPARE(Checked(m->MITextSize), QStringList{marked});
}

void TestContextMenu::layoutMarks_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<QString>("marked");
  const char* names[] = {"1x1", "1x2", "1x3", "2x2", "2x3"};
  // The layout's name serves as the row's name and as the caption that must be marked.
  for (int i = 0; i < 5; ++i) QTest::newRow(names[i]) << i << names[i];
}

void TestContextMenu::layoutMarks() {
  QFETCH(int, layout);
  QFETCH(QString, marked);
  TMain* m = main_.Get();
  ApplyLayout(m, layout);
  // LV11 is the pane that 1x1 still shows, so the same opening works in all five layouts.
  QVERIFY(OpenMenuOver(m, m->LV11));
  QCOMPARE(Checked(m->MILayout), QStringList{marked});
}

void TestContextMenu::sortKeyMarks_data() {
  QTest::addColumn<QString>("before");  // the key marked by an earlier opening
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("marked");
  QTest::newRow("Name") << "Size"
                        << "Name"
                        << "Name";
  QTest::newRow("Type") << "Name"
                        << "Type"
                        << "Type";
  QTest::newRow("Date Modified") << "Name"
                                 << "Date Modified"
                                 << "Date Modified";
  // No key of the menu is called "Modified", so the opening changes nothing and "Size" stays
  // marked from the opening before.
  QTest::newRow("Modified keeps the marks") << "Size"
                                            << "Modified"
                                            << "Size";
  QTest::newRow("case counts") << "Type"
                               << "name"
                               << "Type";
}

void TestContextMenu::sortKeyMarks() {
  QFETCH(QString, before);
  QFETCH(QString, caption);
  QFETCH(QString, marked);
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV12;
  QVERIFY(ShowFolder(L, folder_.path()));
  QVERIFY(OpenMenuOver(m, L));
  // Sets the starting mark: sort by the earlier key, open again, and check that it is marked
  // before the caption under test comes in.
  m->SortByColumnCaption(L, before);
  QVERIFY(OpenMenuOver(m, L));
  QCOMPARE(Checked(m->ArrangeBy1).first(), before);
  // Renames the column at index 3 instead of choosing an existing one, so that captions which the
  // pane does not have can be tried too. In the "Name" row two columns then carry that text, and
  // the one at the sort index decides.
  L->Header()->Columns()->Items(3)->SetText(caption);
  L->Header()->SetSortColumn(3);
  QVERIFY(OpenMenuOver(m, L));
  QCOMPARE(Checked(m->ArrangeBy1).first(), marked);
}

void TestContextMenu::directionFollowsEachPane() {
  TMain* m = main_.Get();
  // Both directions are set before either opening. LV13's is the later one, so an ascending mark
  // over LV11 shows that the pane under the point is read, and not the last change.
  m->LV11->Header()->SetSortDirection(sdAscending);
  m->LV13->Header()->SetSortDirection(sdDescending);
  QVERIFY(OpenMenuOver(m, m->LV11));
  QVERIFY(m->MISortAscending->Checked() && !m->MISortDescending->Checked());
  QVERIFY(OpenMenuOver(m, m->LV13));
  QVERIFY(m->MISortDescending->Checked() && !m->MISortAscending->Checked());
}

// Rows without a match expect 1, the sort column that the test sets before the call. Rows with a
// match expect 2 or 3, so a call that does nothing cannot pass for a match.
void TestContextMenu::sortByColumnCaption_data() {
  QTest::addColumn<QStringList>("columns");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("sortColumn");  // -1: unchanged from 1
  const QStringList usual{"Name", "Size", "Type", "Date Modified"};
  QTest::newRow("Type is index 2") << usual << "Type" << 2;
  QTest::newRow("Date Modified") << usual << "Date Modified" << 3;
  QTest::newRow("lower case does not match") << usual << "name" << 1;
  QTest::newRow("a trailing blank does not match") << usual << "Name " << 1;
  // "Size" is at index 2 and again at index 3; the search must stop at 2.
  QTest::newRow("the lowest index wins")
      << QStringList{"Name", "Type", "Size", "Size"} << "Size" << 2;
  QTest::newRow("no such column") << usual << "Modified" << 1;
  QTest::newRow("empty caption") << usual << "" << 1;
}

void TestContextMenu::sortByColumnCaption() {
  QFETCH(QStringList, columns);
  QFETCH(QString, caption);
  QFETCH(int, sortColumn);
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV11;
  QVERIFY(ShowFolder(L, folder_.path()));
  L->Header()->Columns()->Assign(columns);
  L->Header()->SetSortColumn(1);
  m->SortByColumnCaption(L, caption);
  QCOMPARE(L->Header()->SortColumn(), sortColumn);
}

void TestContextMenu::typeSwitchesToExtensionSort() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV22;
  QVERIFY(ShowFolder(L, folder_.path()));
  // The click handlers are given no pane; the opening decides which one they act on, so it has to
  // come first.
  QVERIFY(OpenMenuOver(m, L));
  QCOMPARE(L->FileSort(), fsFileType);
  m->MISortByTypeClick(nullptr);
  QCOMPARE(L->FileSort(), fsFileExtension);
  QCOMPARE(L->Header()->Columns()->Items(L->Header()->SortColumn())->Text(),
           QStringLiteral("Type"));
  // The new sort takes effect with the listing, so the rows are read only after the wait. The
  // folder comes first, then the files by extension: aa, mm, zz.
  QVERIFY(Listed(L));
  QStringList names;
  for (int r = 0; r < L->Model()->rowCount(); ++r)
    names << L->Model()->index(r, 0).data().toString();
  QCOMPARE(names, (QStringList{"sub", "b.aa", "c.mm", "a.zz"}));
  // Another key keeps the extension sort.
  m->MISortByNameClick(nullptr);
  QCOMPARE(L->FileSort(), fsFileExtension);
}

void TestContextMenu::refreshKeepsDescendingSort() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV21;
  QVERIFY(ShowFolder(L, folder_.path()));
  QVERIFY(OpenMenuOver(m, L));
  // Column 3, "Date Modified", is set on the header while the direction goes through the menu's
  // handler; the refresh must keep both.
  L->Header()->SetSortColumn(3);
  m->MISortDescendingClick(nullptr);
  m->MIRefreshClick(nullptr);
  // Without this wait the checks could read the header before the new listing has had a chance to
  // reset it.
  QVERIFY(Listed(L));
  QCOMPARE(L->Header()->SortColumn(), 3);
  QCOMPARE(L->Header()->SortDirection(), sdDescending);
  // The marks are worked out when the menu opens, so only a new opening shows what the refresh
  // left.
  QVERIFY(OpenMenuOver(m, L));
  QVERIFY(m->MISortDescending->Checked());
  QVERIFY(m->MISortByDateModified->Checked());
}

void TestContextMenu::textSizeReachesHiddenPanes() {
  TMain* m = main_.Get();
  m->N1x1Click(nullptr);
  QVERIFY(OpenMenuOver(m, m->LV11));
  m->MITextSizeLargeClick(nullptr);
  // Goes through all panes, though 1x1 shows only one: the size must also reach the hidden ones
  // and the combo box that belongs to each.
  for (auto* L : ListViews) {
    QCOMPARE(L->Font()->Size(), 11);
    QCOMPARE(ComboOf(L)->Font()->Size(), 11);
  }
  QVERIFY(OpenMenuOver(m, m->LV11));
  QCOMPARE(Checked(m->MITextSize), QStringList{"Large"});
}

void TestContextMenu::rightClickOpensTheMenuAndAppliesACommand() {
  TMain* m = main_.Get();
  m->Show();
  QVERIFY(QTest::qWaitForWindowExposed(m));
  TVirtualExplorerListviewEx* L = m->LV12;
  QVERIFY(ShowFolder(L, folder_.path()));
  // The starting style must not be the one chosen later, or the wait for vsxReport would prove
  // nothing.
  QCOMPARE(L->ViewStyle(), vsxList);
  // A right-click below the last item.
  QWidget* viewport = L->CurrentView()->viewport();
  // Five pixels in from the bottom-right corner. The folder has only four entries, so this spot is
  // empty.
  const QPoint local(viewport->width() - 5, viewport->height() - 5);
  QContextMenuEvent event(QContextMenuEvent::Mouse, local, viewport->mapToGlobal(local));
  // sendEvent delivers the event before it returns, so the menu can be fetched at once; only its
  // becoming visible is waited for.
  QCoreApplication::sendEvent(viewport, &event);
  QMenu* menu = m->PopupMenu->ShownMenu();
  QVERIFY(menu);
  QTRY_VERIFY(menu->isVisible());
  QCOMPARE(m->GetCurrentListView(), L);
  QVERIFY(m->MIList->Checked());
  // Pane Style, then Details, with the keyboard, as a user might.
  menu->setActiveAction(m->MIPaneStyle->Action());
  QTest::keyClick(menu, Qt::Key_Right);
  QMenu* styles = m->MIPaneStyle->SubMenu();
  QTRY_VERIFY(styles->isVisible());
  styles->setActiveAction(m->MIDetails->Action());
  QTest::keyClick(styles, Qt::Key_Return);
  QTRY_COMPARE(L->ViewStyle(), vsxReport);
  QTRY_VERIFY(!menu->isVisible());
  QVERIFY(main_.Boxes().isEmpty());
}

void TestContextMenu::pasteShortcutLinksToTheClipboardFiles() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV21;
  QVERIFY(ShowFolder(L, folder_.path()));
  // Nothing to link to: offered, but not enabled.
  QGuiApplication::clipboard()->clear();
  QVERIFY(OpenMenuOver(m, L));
  QVERIFY(!m->PasteShortcut1->Enabled());

  // A separate folder, because the links get the names of their targets. It lives until the end of
  // the test, so the targets exist while the links are checked.
  QTemporaryDir elsewhere;
  QStringList targets;
  for (const char* name : {"one.txt", "two.txt"}) {
    QFile f(elsewhere.filePath(QString::fromLatin1(name)));
    QVERIFY(f.open(QIODevice::WriteOnly));
    targets << f.fileName();
  }
  auto* data = new QMimeData;
  EncodeClipboardFiles({{QFile::encodeName(targets[0]), QFile::encodeName(targets[1])}, false},
                       data);
  // The clipboard takes ownership of the data, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  // Whether the command is enabled is settled at the opening, so the menu is opened again after
  // the clipboard has changed.
  QVERIFY(OpenMenuOver(m, L));
  QVERIFY(m->PasteShortcut1->Enabled());
  m->PasteShortcut1->Click();
  for (const QString& target : targets) {
    const QString link = folder_.filePath(QFileInfo(target).fileName());
    // A new QFileInfo at each attempt, because one object may keep its first answer.
    QTRY_VERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
  }
  // Made through the file operations: one Ctrl+Z takes both back.
  QTRY_COMPARE(L->Commands()->UndoText(), QStringLiteral("Undo Create Link of 2 items"));
  L->Commands()->Undo();
  // exists() follows a link, and the target is still there, so it turns false only when the link
  // itself is gone.
  QTRY_VERIFY(!QFileInfo::exists(folder_.filePath(QStringLiteral("one.txt"))) &&
              !QFileInfo(folder_.filePath(QStringLiteral("two.txt"))).isSymLink());
  QVERIFY(QFileInfo::exists(targets[0]));
  QVERIFY(main_.Boxes().isEmpty());
}

#include "TestMain.h"
// The class has Q_OBJECT and is defined in a .cpp file, so the .moc include after this line must
// stay: it brings in the meta-object code that the linker needs.
HEXAPANE_TEST_MAIN(TestContextMenu)

#include "tst_contextmenu.moc"
