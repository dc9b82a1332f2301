// The pane list view's items over a temporary folder: styles, selection, rename, sorting,
// type-ahead, menus, hints.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QWheelEvent>

#include "PaneFixture.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/ListviewViews.h"
#include "platform/vcl/Menus.h"

// Tests of the pane through its public calls and through real key, mouse and menu events. They
// look at both inner views, the details view and the mirror view, and at the files on disk. The
// folder tree is shared by the tests but made anew around each run.
class TestListview : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before and cleanup after each test function, and for each row of its data.
  // A test may therefore rename or delete files without the next one seeing it.
  void init() { QVERIFY(tree_.Make()); }
  void cleanup() { tree_.Remove(); }

  void styleSwitchKeepsSelection_data();
  void styleSwitchKeepsSelection();
  void refreshKeepsSelectionAndFocus();
  void refreshKeepsFullSelection_data();
  void refreshKeepsFullSelection();
  void wheelStepInThumbnails();
  void listColumnsFollowNewRows();
  void listColumnIsTheWidestName();
  void displayNames_data();
  void displayNames();
  void everyNameHasOneVisibleForm();
  void hiddenCharactersShowInThePane();
  void editorRenamesOnlyWhatChanged_data();
  void editorRenamesOnlyWhatChanged();
  void editorsItemGoesAway();
  void itemsDrawAsTheStyleDraws_data();
  void itemsDrawAsTheStyleDraws();
  void findNode();
  void editNodeRenamesOnDisk();
  void editNodeRefusal_data();
  void editNodeRefusal();
  void columnsFollowTheFolder();
  void sortColumnRecordsWithoutSorting();
  void headerClickSorts();
  void typeAhead_data();
  void typeAhead();
  void incrementalSearchHandlerDecides();
  void contextMenus();
  void headerColumnMenuOnlyWithTheOption();
  void fontSizeReachesViewsAndHeader();
  void viewStateRoundTrip();
  void viewStateKeepsABoundedSelection();
  void hintsFollowShowHint();
  void innerViewsCarryThePanesName();
  void cachedScrollBarDrawsAsTheStyleDraws_data();
  void cachedScrollBarDrawsAsTheStyleDraws();
  void viewsStillFollowTheirScrollBars();

 private:
  QString Root() const { return tree_.Root(); }
  QString Path(const QString& name) const { return tree_.Path(name); }

  // Holds alpha, delta, beta.txt, Bravo.md, charlie.txt and echo.txt. The expected orders and
  // names below depend on this set.
  TFolderTree tree_;
};

void TestListview::styleSwitchKeepsSelection_data() {
  QTest::addColumn<TViewStyleEx>("style");
  QTest::addColumn<int>("iconSize");
  QTest::newRow("large icons") << vsxIcon << 48;
  QTest::newRow("small icons") << vsxSmallIcon << 16;
  QTest::newRow("list") << vsxList << 16;
  QTest::newRow("thumbnails") << vsxThumbs << 96;
}

void TestListview::styleSwitchKeepsSelection() {
  QFETCH(TViewStyleEx, style);
  QFETCH(int, iconSize);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  // The nodes are taken before the switch and used after it, so changing the style must not make
  // them invalid.
  const PVirtualNode beta = lv->FindNode(Path(QStringLiteral("beta.txt")));
  const PVirtualNode charlie = lv->FindNode(Path(QStringLiteral("charlie.txt")));
  lv->SetSelected(beta, true);
  lv->SetSelected(charlie, true);
  lv->SetFocusedNode(charlie);

  lv->SetViewStyle(style);
  QCOMPARE(lv->ViewStyle(), style);
  // The four styles of the table share one mirror view and differ in icon size and layout. Just
  // the report style uses the details view.
  QCOMPARE(lv->CurrentView(), lv->MirrorView());
  QVERIFY(lv->MirrorView()->isVisible());
  QVERIFY(!lv->DetailsView()->isVisible());
  QCOMPARE(lv->MirrorView()->iconSize(), QSize(iconSize, iconSize));
  QVERIFY(lv->MirrorView()->uniformItemSizes());
  // The count goes with the two names: together they show that nothing was lost and nothing was
  // added.
  QCOMPARE(lv->SelectedNodes().size(), 2);
  QVERIFY(lv->Selected(beta) && lv->Selected(charlie));
  QCOMPARE(lv->FocusedNode(), charlie);

  // The way back is checked too, since the selection has to survive in both directions.
  lv->SetViewStyle(vsxReport);
  QCOMPARE(lv->CurrentView(), lv->DetailsView());
  QVERIFY(lv->Selected(beta) && lv->Selected(charlie));
  QCOMPARE(lv->SelectedNodes().size(), 2);
}

void TestListview::refreshKeepsSelectionAndFocus() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetViewStyle(vsxList);
  lv->SetSelected(lv->FindNode(Path(QStringLiteral("beta.txt"))), true);
  lv->SetSelected(lv->FindNode(Path(QStringLiteral("delta"))), true);
  lv->SetFocusedNode(lv->FindNode(Path(QStringLiteral("delta"))));
  // A selection kept by row number would now point at the wrong items, which is what the
  // comparison by name below finds out.
  WriteFile(Path(QStringLiteral("aaa.txt")), 5);  // moves the others down a row
  QVERIFY(QFile::remove(Path(QStringLiteral("echo.txt"))));

  lv->RefreshTree(false);
  QVERIFY(Listed(lv.get()));
  QVERIFY(lv->FindNode(Path(QStringLiteral("aaa.txt"))));
  QVERIFY(!lv->FindNode(Path(QStringLiteral("echo.txt"))));
  QStringList selected;
  // The names are collected and sorted because the order in which SelectedNodes returns them does
  // not matter here.
  for (const PVirtualNode& n : lv->SelectedNodes()) selected << NameOf(n);
  selected.sort();
  QCOMPARE(selected, (QStringList{QStringLiteral("beta.txt"), QStringLiteral("delta")}));
  QCOMPARE(NameOf(lv->FocusedNode()), QStringLiteral("delta"));
  // Reading the folder again must not add its columns a second time.
  QCOMPARE(lv->Header()->Columns()->Count(), 4);
}

void TestListview::refreshKeepsFullSelection_data() {
  QTest::addColumn<int>("style");
  QTest::newRow("details") << int(vsxReport);
  QTest::newRow("list") << int(vsxList);
  QTest::newRow("large icons") << int(vsxIcon);
}

// Selects all of 300 files, deletes one behind the pane's back and presses F5. The 299 left must
// all still be selected, in the rows, in the controller's count and in its list of paths.
void TestListview::refreshKeepsFullSelection() {
  QFETCH(int, style);
  QTemporaryDir dir;
  for (int i = 0; i < 300; ++i) QVERIFY(WriteFile(dir.filePath(QStringLiteral("f%1").arg(i)), 1));
  Pane lv = OpenPane(dir.path());
  QVERIFY(lv);
  lv->SetViewStyle(TViewStyleEx(style));
  lv->CurrentView()->setFocus();
  QTest::keyClick(lv->CurrentView(), Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(lv->SelectedNodes().size(), 300);
  QVERIFY(QFile::remove(dir.filePath(QStringLiteral("f7"))));  // a gap in the rows
  QTest::keyClick(lv->CurrentView(), Qt::Key_F5);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(lv->Model()->rowCount(), 299);
  QCOMPARE(lv->SelectedNodes().size(), 299);
  // Asked separately from SelectedNodes, because the controller gives its own count and the two
  // have to agree.
  QCOMPARE(lv->Controller()->SelectedCount(), 299);
  // Kept as ranges of rows, not one entry per row.
  QVERIFY(lv->Controller()->Selection()->selection().size() <= 2);
  QCOMPARE(lv->Controller()->SelectedRawPaths().size(), 299);
}

void TestListview::wheelStepInThumbnails() {
  // The same notch in a folder of 60 and of 600 items moves the same way.
  QList<int> moved;
  // Each round uses a folder and a pane of its own, so the second scroll does not start from
  // anything the first one left.
  for (int count : {60, 600}) {
    QTemporaryDir dir;
    for (int i = 0; i < count; ++i)
      QVERIFY(WriteFile(dir.filePath(QStringLiteral("f%1").arg(i)), 1));
    Pane lv = OpenPane(dir.path());
    QVERIFY(lv);
    lv->SetViewStyle(vsxThumbs);
    QApplication::processEvents();
    QListView* view = lv->MirrorView();
    view->doItemsLayout();  // not waiting for the view's delayed layout
    QScrollBar* bar = view->verticalScrollBar();
    // The range is known once the items are laid out. With a maximum of 0 the wheel would move
    // nothing and the comparison would prove nothing.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(0);
    const QPoint at = view->viewport()->rect().center();
    // One notch towards the user: an angle of -120 is 15 degrees in Qt's eighths of a degree. The
    // pixel delta is left empty, so the angle decides the distance.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    moved << bar->value();
  }
  // Compared exactly: the step may depend on the size of a thumbnail but not on the number of
  // rows.
  QCOMPARE(moved[0], moved[1]);
  // About half a row of thumbnails: more than a line of text, less than a screen.
  QVERIFY(moved[0] > 20 && moved[0] < 150);
}

// A file that arrives through a change notice, with no full refresh, must also widen the list's
// columns.
void TestListview::listColumnsFollowNewRows() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetViewStyle(vsxList);
  const int before = lv->MirrorView()->gridSize().width();
  const QString longName = QString(60, u'w') + QStringLiteral(".txt");
  QVERIFY(WriteFile(Path(longName), 1));
  TKernelChangeBatch batch;
  // Folder and names go in as bytes, the way the file system has them, not as decoded text.
  batch.rawFolder = QFile::encodeName(Root());
  batch.names = {longName.toUtf8()};
  lv->Controller()->KernelChangesNotified(batch);
  // The row may appear some turns of the event loop after the notice, so this waits. The width is
  // read once the row is there.
  QTRY_VERIFY(lv->FindNode(Path(longName)));
  QVERIFY(lv->MirrorView()->gridSize().width() > before);
}

// The column is the widest name plus 32 pixels, kept between 120 and 480. A widest name of 60
// pixels gives 92, raised to 120; one of 200 gives 232; one of 500 gives 532, cut to 480.
void TestListview::listColumnIsTheWidestName() {
  // The widest name is not the longest: narrow letters take less room.
  const QString wide = QString(14, u'W') + QStringLiteral(".txt");
  QVERIFY(WriteFile(Path(wide), 1));
  QVERIFY(WriteFile(Path(QString(30, u'i') + QStringLiteral(".txt")), 1));
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetBounds(0, 0, 900, 400);
  lv->SetViewStyle(vsxList);
  const QFontMetrics fm(lv->font());
  const QAbstractItemModel* model = lv->MirrorView()->model();
  int widest = 0;
  // Measures the visible form of each name, since hidden characters are drawn as escapes and take
  // more room than the raw name.
  for (int row = 0; row < model->rowCount(); ++row)
    widest =
        std::max(widest, fm.horizontalAdvance(VisibleName(model->index(row, 0).data().toString())));
  // Makes sure that the setup holds in the font in use: the 14 wide letters must beat the 30
  // narrow ones, or the width below would not tell the two rules apart.
  QCOMPARE(widest, fm.horizontalAdvance(wide));
  // The icon and a margin beside the name.
  QCOMPARE(lv->MirrorView()->gridSize().width(), std::clamp(widest + 16 + 16, 120, 480));
}

// Each row is checked in both directions, so the shown form must be unambiguous: two different
// names may never give the same text.
void TestListview::displayNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("shown");
  QTest::newRow("plain") << QStringLiteral("plain.txt") << QStringLiteral("plain.txt");
  QTest::newRow("right-to-left override")
      << QString::fromUtf16(u"rtl\u202Emarker.txt") << QStringLiteral("rtl\\u202Emarker.txt");
  // A control character becomes a backslash, a u and four hex digits in capitals.
  QTest::newRow("newline") << QStringLiteral("two\nlines") << QStringLiteral("two\\u000Alines");
  QTest::newRow("tab and escape") << QStringLiteral("a\tb\x1B")
                                  << QStringLiteral("a\\u0009b\\u001B");
  QTest::newRow("zero-width space")
      << QString::fromUtf16(u"pay\u200Bpal") << QStringLiteral("pay\\u200Bpal");
  // The zero-width joiner is invisible but belongs to ordinary text, so it is not escaped.
  QTest::newRow("joiner kept") << QString::fromUtf16(u"a\u200Db")
                               << QString::fromUtf16(u"a\u200Db");
  QTest::newRow("right-to-left text kept") << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD")
                                           << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD");
  // Neither backslash is followed by something that reads as an escape, so both stay single.
  QTest::newRow("a backslash that escapes nothing")
      << QStringLiteral("c:\\x\\a") << QStringLiteral("c:\\x\\a");
  // Shown doubled, so that it is not read back as the escape of a tab.
  QTest::newRow("a name that reads like an escape")
      << QStringLiteral("a\\u0009b") << QStringLiteral("a\\\\u0009b");
  // The name's own backslash is doubled and the escape adds a third. Read back, the first two give
  // one backslash and the third begins the escape.
  QTest::newRow("a backslash before a hidden character")
      << QString::fromUtf16(u"a\\\u202Eb") << QStringLiteral("a\\\\\\u202Eb");
  // Two backslashes are shown as three. The first is doubled because another follows it; the last
  // ends the name and stays single. Reading back, the pair gives one and the single one gives the
  // other.
  QTest::newRow("two backslashes") << QStringLiteral("a\\\\") << QStringLiteral("a\\\\\\");
}

void TestListview::displayNames() {
  QFETCH(QString, name);
  QFETCH(QString, shown);
  QCOMPARE(VisibleName(name), shown);
  QCOMPARE(NameFromVisible(shown), name);
}

// Random byte names, rich in what escapes are made of: each is shown in a
// form that draws (no hidden character) and gives back the very name.
void TestListview::everyNameHasOneVisibleForm() {
  QRandomGenerator random(20261231);  // the same names every run
  const QByteArray pieces[] = {"\\",
                               "u",
                               "U",
                               "0",
                               "2",
                               "E",
                               "A",
                               "9",
                               "\x01",
                               "\t",
                               "\n",
                               "\xe2\x80\xae",
                               "\xe2\x80\x8b",
                               "\xc3\xa9",
                               "\xff",
                               "a",
                               ".",
                               "\xf0\x9f\x98\x80",
                               "\xed\xa0\x80"};
  for (int round = 0; round < 20000; ++round) {
    QByteArray raw;
    // Between 1 and 12 pieces, as bounded(12) gives 0 to 11; the name is never empty.
    const int parts = 1 + int(random.bounded(12));
    for (int k = 0; k < parts; ++k) raw += pieces[random.bounded(int(std::size(pieces)))];
    const QString name = DecodeFileName(raw);
    const QString shown = VisibleName(name);
    // Goes by code points, because a character beyond U+FFFF takes two units in a QString and
    // neither unit alone says whether it is hidden.
    for (const char32_t c : shown.toUcs4())
      QVERIFY2(!IsHiddenCharacter(c), raw.toHex().constData());
    // A failure prints the bytes in hex, since the name itself may not be printable.
    QVERIFY2(NameFromVisible(shown) == name, raw.toHex().constData());
    // The comparison above works on decoded text and would miss bytes that decoding had already
    // lost. This one requires the very bytes of the file name, including those that are not valid
    // UTF-8.
    QVERIFY2(EncodeFileName(NameFromVisible(shown)) == raw, raw.toHex().constData());
  }
}

namespace {
// Reaches the delegate's text as the views draw it.
class DelegateProbe : public TItemDelegate {
 public:
  using TItemDelegate::TItemDelegate;
  // Lets initStyleOption fill an empty option and returns its text, so a test can read what would
  // be drawn without painting.
  QString Text(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
  }
  // The item as the style itself draws it from the delegate's options.
  void PaintByStyle(QPainter* p, const QStyleOptionViewItem& base, const QModelIndex& index) const {
    // A copy, because initStyleOption writes into the option and the caller uses the same base for
    // several drawings.
    QStyleOptionViewItem option = base;
    initStyleOption(&option, index);
    // Calls the style directly and so goes round the delegate's paint(). That makes the result a
    // reference to compare paint() with.
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &option, p, option.widget);
  }
};
}  // namespace

void TestListview::hiddenCharactersShowInThePane() {
  const QString name = QStringLiteral("rtl") + QChar(0x202E) + QStringLiteral("marker.txt");
  const QString lines = QStringLiteral("two\nlines.txt");
  QVERIFY(WriteFile(Path(name), 1));
  QVERIFY(WriteFile(Path(lines), 1));
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  const PVirtualNode node = lv->FindNode(Path(name));
  QVERIFY(node);
  // Escaping belongs to the drawing and the editor. The node must go on giving the real name, or
  // lookups and file operations would miss the file.
  QCOMPARE(NameOf(node), name);  // the name itself is unchanged
  DelegateProbe probe;
  QCOMPARE(probe.Text(node.Index()), QStringLiteral("rtl\\u202Emarker.txt"));
  QCOMPARE(probe.Text(lv->FindNode(Path(lines)).Index()), QStringLiteral("two\\u000Alines.txt"));

  // Renaming through the editor keeps the hidden character where it was.
  lv->SetViewStyle(vsxReport);
  lv->EditNode(node, -1);
  auto* editor = lv->DetailsView()->findChild<QLineEdit*>(QStringLiteral("NameEditor"));
  QVERIFY(editor);
  QCOMPARE(editor->text(), QStringLiteral("rtl\\u202Emarker.txt"));
  // The escape stands for a character that the old name already has, so it is accepted and turned
  // back into it. Typing the same escape into a name without that character is refused, as a row
  // of editorRenamesOnlyWhatChanged shows.
  editor->setText(QStringLiteral("rtl\\u202Emarker2.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  const QString renamed = QStringLiteral("rtl") + QChar(0x202E) + QStringLiteral("marker2.txt");
  // The file with the real hidden character must appear, not one with the six characters of the
  // escape in its name.
  QTRY_VERIFY(QFile::exists(Path(renamed)));
}

void TestListview::editorRenamesOnlyWhatChanged_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("typed");  // empty: Enter on the text as it was opened
  QTest::addColumn<QString>("after");  // the name on disk afterwards
  QTest::addColumn<QString>("message");
  // Enter on an unchanged text must do nothing. This name is shown with a doubled backslash, so
  // taking the shown text as the new name would rename the file.
  QTest::newRow("a name that reads like an escape, unchanged")
      << "a\\u0009b.txt" << QString() << "a\\u0009b.txt" << QString();
  QTest::newRow("a name with a tab, unchanged")
      << "a\tb.txt" << QString() << "a\tb.txt" << QString();
  // The typed escape would put a hidden character into a name that had none. The file keeps its
  // name and the message gives the character's number.
  QTest::newRow("an escape typed for a hidden character")
      << "plain.txt"
      << "plain\\u202Etxt.exe"
      << "plain.txt"
      << "“plain.txt” was not renamed: a name cannot take an invisible character (U+202E).";
  // A single backslash that begins no escape is taken as it stands, as an ordinary character of
  // the name.
  QTest::newRow("a backslash typed") << "plain.txt"
                                     << "back\\slash.txt"
                                     << "back\\slash.txt" << QString();
}

void TestListview::editorRenamesOnlyWhatChanged() {
  QFETCH(QString, name);
  QFETCH(QString, typed);
  QFETCH(QString, after);
  QFETCH(QString, message);
  QVERIFY(WriteFile(Path(name), 1));
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetViewStyle(vsxReport);
  lv->EditNode(lv->FindNode(Path(name)), -1);
  auto* editor = lv->DetailsView()->findChild<QLineEdit*>(QStringLiteral("NameEditor"));
  QVERIFY(editor);
  QCOMPARE(editor->text(), VisibleName(name));
  if (!typed.isEmpty()) editor->setText(typed);
  QTest::keyClick(editor, Qt::Key_Return);
  if (!message.isEmpty()) QTRY_COMPARE(lv->MessageText(), message);
  QTRY_VERIFY(QFile::exists(Path(after)));
  // Skipped when the name is to stay, as the old and the new path are then the same file.
  if (after != name) QTRY_VERIFY(!QFile::exists(Path(name)));
  // Nothing else came or went.
  QCOMPARE(QDir(Root()).entryList(QDir::Files).count(after), 1);
  // Applies to the rows where Enter is pressed on the unchanged text: doing nothing must also
  // report nothing.
  if (message.isEmpty() && typed.isEmpty()) QVERIFY(lv->MessageText().isEmpty());
  QFile::remove(Path(after));
}

// Another program deletes the item whose name is open for editing.
void TestListview::editorsItemGoesAway() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetViewStyle(vsxReport);
  const PVirtualNode node = lv->FindNode(Path(QStringLiteral("echo.txt")));
  lv->ClearSelection();
  lv->SetSelected(node, true);
  lv->EditNode(node, -1);
  QVERIFY(lv->DetailsView()->findChild<QLineEdit*>(QStringLiteral("NameEditor")));
  QVERIFY(QFile::remove(Path(QStringLiteral("echo.txt"))));
  // The notice is handed to the controller directly, so the test does not depend on when the
  // system reports the deletion.
  TKernelChangeBatch batch;
  batch.rawFolder = QFile::encodeName(Root());
  batch.names = {QByteArrayLiteral("echo.txt")};
  lv->Controller()->KernelChangesNotified(batch);
  QTRY_COMPARE(lv->MessageText(), QStringLiteral("“echo.txt” was deleted or renamed by another "
                                                 "program while you were renaming it."));
  // The item's row is gone, so it must have left the selection as well.
  QVERIFY(lv->SelectedNodes().isEmpty());
  // The editor may be destroyed a little later than the message appears, hence the wait.
  QTRY_VERIFY(!lv->DetailsView()->findChild<QLineEdit*>(QStringLiteral("NameEditor")));
}

// The delegate draws one-line items itself, keeping their shaped text; the
// pixels must be the style's own, in every place a one-line item is drawn.
void TestListview::itemsDrawAsTheStyleDraws_data() {
  QTest::addColumn<QString>("style");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("icon");
  QTest::addColumn<bool>("right");     // right-aligned, as the size column
  QTest::addColumn<bool>("wholeRow");  // details: the row is selected as a whole
  QTest::addColumn<bool>("selected");
  const QString fusion = QStringLiteral("Fusion");
  const QString plain = QStringLiteral("report 2.txt");
  const QString longName = QStringLiteral("a rather long name that cannot fit in the column.txt");
  QTest::newRow("details name") << fusion << plain << 220 << true << false << true << false;
  QTest::newRow("details selected") << fusion << plain << 220 << true << false << true << true;
  QTest::newRow("details size") << fusion << QStringLiteral("1,234 KB") << 90 << false << true
                                << true << false;
  // At 120 pixels the long name has to be cut and gets its ellipsis; the delegate must cut it at
  // the same place as the style.
  QTest::newRow("details elided") << fusion << longName << 120 << true << false << true << false;
  // Right-aligned and cut at once: 40 pixels are too few for the text, so the alignment and the
  // ellipsis have to work together.
  QTest::newRow("details elided size")
      << fusion << QStringLiteral("123,456,789 KB") << 40 << false << true << true << false;
  QTest::newRow("list name") << fusion << plain << 220 << true << false << false << false;
  QTest::newRow("list selected") << fusion << plain << 220 << true << false << false << true;
  QTest::newRow("list elided") << fusion << longName << 140 << true << false << false << true;
  QTest::newRow("accents and CJK")
      << fusion << QStringLiteral("Ärger café 日本語.txt") << 260 << true << false << true << false;
  QTest::newRow("right-to-left name")
      << fusion << QStringLiteral("שלום עולם.txt") << 220 << true << false << false << false;
  QTest::newRow("leading spaces") << fusion << QStringLiteral("  spaced.txt") << 220 << true
                                  << false << true << false;
  // The delegate must also match when the widget's style is not Fusion.
  QTest::newRow("another style draws its own")
      << QStringLiteral("Windows") << plain << 220 << true << false << false << true;
}

// Draws one item into two images, once by the style and once by the delegate, from the same
// option, and requires equal pixels.
void TestListview::itemsDrawAsTheStyleDraws() {
  QFETCH(QString, style);
  QFETCH(QString, name);
  QFETCH(int, width);
  QFETCH(bool, icon);
  QFETCH(bool, right);
  QFETCH(bool, wholeRow);
  QFETCH(bool, selected);
  // Declared before the widget, so it is destroyed after it: setStyle does not take ownership, and
  // the widget uses the style until its own end.
  std::unique_ptr<QStyle> owned(QStyleFactory::create(style));
  // Both styles are built into Qt Widgets: without them this test would check nothing.
  QVERIFY2(owned, qPrintable(style));
  QWidget widget;
  widget.setStyle(owned.get());
  QStandardItemModel model;
  // appendRow below hands the item to the model, which deletes it.
  auto* item = new QStandardItem(name);
  if (icon) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    item->setIcon(QIcon(pixmap));
  }
  model.appendRow(item);
  const QModelIndex index = model.index(0, 0);

  QStyleOptionViewItem option;
  option.initFrom(&widget);
  option.widget = &widget;
  option.font = widget.font();
  // The image is 6 pixels wider and 4 higher than this rectangle, which starts at 3,2. That leaves
  // a border on all sides, so drawing outside the item shows up as a difference too.
  option.rect = QRect(3, 2, width, 22);
  option.decorationSize = QSize(16, 16);
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.decorationAlignment = Qt::AlignCenter;
  option.displayAlignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  option.textElideMode = Qt::ElideRight;
  // With this set the selection covers the icon as well, as in a row selected as a whole; without
  // it the style leaves the icon out.
  option.showDecorationSelected = wholeRow;
  if (selected) option.state |= QStyle::State_Selected;

  DelegateProbe delegate;
  const auto draw = [&](bool byStyle) {
    // Both images have the same size, format and white ground, so the item is all that can differ.
    QImage image(width + 6, 26, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // Twice: the second time draws from the kept text.
    for (int pass = 0; pass < 2; ++pass) {
      // The passes paint over each other, and soft text edges get darker when blended twice. Both
      // ways therefore get the same two passes.
      if (byStyle)
        delegate.PaintByStyle(&p, option, index);
      else
        delegate.paint(&p, option, index);
    }
    return image;
  };
  const QImage expected = draw(true);
  const QImage drawn = draw(false);
  // Both pictures are written out before the check fails, so that the difference can be looked at.
  if (drawn != expected) {
    expected.save(QDir::temp().filePath(QStringLiteral("item-expected.png")));
    drawn.save(QDir::temp().filePath(QStringLiteral("item-drawn.png")));
  }
  QVERIFY2(drawn == expected, "differs from the style's drawing (item-*.png in the temp folder)");
}

void TestListview::findNode() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QCOMPARE(NameOf(lv->FindNode(Path(QStringLiteral("Bravo.md")))), QStringLiteral("Bravo.md"));
  QCOMPARE(NameOf(lv->FindNode(Path(QStringLiteral("alpha")))), QStringLiteral("alpha"));
  QVERIFY(!lv->FindNode(Path(QStringLiteral("bravo.md"))));     // case counts
  QVERIFY(!lv->FindNode(Path(QStringLiteral("alpha/inner"))));  // not in this folder
  QVERIFY(!lv->FindNode(Path(QStringLiteral("missing.txt"))));
  // ValidateNamespace fills ns and tells by its result whether the node stands for an item. An
  // empty node gives false.
  TNamespace ns;
  QVERIFY(lv->ValidateNamespace(lv->FindNode(Path(QStringLiteral("echo.txt"))), ns));
  QCOMPARE(ns.GetNameInFolder(), QStringLiteral("echo.txt"));
  QVERIFY(!lv->ValidateNamespace(PVirtualNode(), ns));

  lv->SetSelected(lv->FindNode(Path(QStringLiteral("echo.txt"))), true);
  // The item selected just before gives ClearSelection something to clear.
  lv->ClearSelection();
  QVERIFY(lv->SelectedNodes().isEmpty());
}

void TestListview::editNodeRenamesOnDisk() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  const PVirtualNode beta = lv->FindNode(Path(QStringLiteral("beta.txt")));
  lv->ClearSelection();
  lv->SetSelected(beta, true);
  lv->EditNode(beta, -1);
  lv->EditNode(beta, -1);  // a second request keeps the one editor
  // Searched among the viewport's children, where the editor lives. The count of 1 shows that the
  // second EditNode made no other.
  const auto editors = lv->CurrentView()->viewport()->findChildren<QLineEdit*>();
  QCOMPARE(editors.size(), 1);
  QLineEdit* editor = editors.first();
  QCOMPARE(editor->text(), QStringLiteral("beta.txt"));
  QCOMPARE(editor->selectedText(), QStringLiteral("beta"));  // the extension stays
  editor->setText(QStringLiteral("gamma.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The rename need not be finished when the key click returns. Once the new name exists, the old
  // one must be gone, so the next check does not wait.
  QTRY_VERIFY(QFile::exists(Path(QStringLiteral("gamma.txt"))));
  QVERIFY(!QFile::exists(Path(QStringLiteral("beta.txt"))));
  // The pane has to pick up the new name by itself; nothing here asks for a refresh.
  QTRY_VERIFY(lv->FindNode(Path(QStringLiteral("gamma.txt"))));
  QVERIFY(lv->MessageText().isEmpty());
}

void TestListview::editNodeRefusal_data() {
  QTest::addColumn<QString>("newName");
  // A slash would make the name a path into another folder.
  QTest::newRow("slash") << QStringLiteral("a/b.txt");
  // A name that another file already has.
  QTest::newRow("taken") << QStringLiteral("charlie.txt");
  QTest::newRow("empty") << QString();
  QTest::newRow("dot dot") << QStringLiteral("..");
}

void TestListview::editNodeRefusal() {
  QFETCH(QString, newName);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetViewStyle(vsxIcon);  // editing works in the mirror view too
  const PVirtualNode beta = lv->FindNode(Path(QStringLiteral("beta.txt")));
  lv->EditNode(beta, -1);
  auto* editor = lv->CurrentView()->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  editor->setText(newName);
  QTest::keyClick(editor, Qt::Key_Return);
  // A refusal has to be told to the user, and waiting for the message makes sure that the attempt
  // is over before the disk is looked at.
  QTRY_VERIFY(!lv->MessageText().isEmpty());
  QVERIFY(QFile::exists(Path(QStringLiteral("beta.txt"))));
  // Meant for the "taken" row: the file that already has the name must keep its 200 bytes and not
  // be replaced.
  QCOMPARE(QFileInfo(Path(QStringLiteral("charlie.txt"))).size(), 200);
  QCOMPARE(NameOf(beta), QStringLiteral("beta.txt"));
}

void TestListview::columnsFollowTheFolder() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  // Read anew at each call, because BrowseTo below may change the header's columns.
  auto captions = [&] {
    QStringList c;
    for (int i = 0; i < lv->Header()->Columns()->Count(); ++i)
      c << lv->Header()->Columns()->Items(i)->Text();
    return c;
  };
  QCOMPARE(captions(), lv->Model()->ColumnCaptions());
  QCOMPARE(captions().first(), QStringLiteral("Name"));
  QCOMPARE(lv->Header()->SortColumn(), 0);  // sorted by name at first
  // Computer has columns of its own, Free Space among them, so the header has to be rebuilt from
  // the model and not kept from the folder before.
  lv->BrowseTo(TNamespace::Computer());
  QCOMPARE(captions(), lv->Model()->ColumnCaptions());
  QVERIFY(captions().contains(QStringLiteral("Free Space")));
}

void TestListview::sortColumnRecordsWithoutSorting() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  const QStringList before = Names(lv.get());
  // The setters move the header's mark and record the choice. The rows stay as they were until
  // SortTree or a click asks for sorting.
  lv->Header()->SetSortColumn(1);
  lv->Header()->SetSortDirection(sdDescending);
  QCOMPARE(lv->DetailsView()->header()->sortIndicatorSection(), 1);
  QCOMPARE(lv->DetailsView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  QCOMPARE(lv->Model()->SortColumn(), 0);  // nothing asked the model to sort
  QCOMPARE(Names(lv.get()), before);
  // A column past the end is brought back to the last one, not refused and not stored as 99.
  lv->Header()->SetSortColumn(99);  // held within the columns
  QCOMPARE(lv->Header()->SortColumn(), TFolderColumn::Modified);
  // One owner: the header reads and writes the pane controller's sort.
  QCOMPARE(lv->Controller()->SortColumn(), TFolderColumn::Modified);
  // The other direction: a change made at the controller shows in the header and in the mark of
  // the details view.
  lv->Controller()->SetSortColumn(TFolderColumn::Type);
  QCOMPARE(lv->Header()->SortColumn(), TFolderColumn::Type);
  QCOMPARE(lv->DetailsView()->header()->sortIndicatorSection(), int(TFolderColumn::Type));

  // This one does sort. Folders stay ahead of files even in descending order, and case is ignored,
  // so Bravo.md stands between charlie.txt and beta.txt.
  lv->SortTree(0, sdDescending, false);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(Names(lv.get()),
           (QStringList{"delta", "alpha", "echo.txt", "charlie.txt", "Bravo.md", "beta.txt"}));
}

void TestListview::headerClickSorts() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QHeaderView* header = lv->DetailsView()->header();
  // A point 10 pixels inside the second column, the size, measured from where the section begins
  // now.
  const QPoint sizeSection(header->sectionViewportPosition(1) + 10, header->height() / 2);
  // Leaves out the folders, which are the names without a dot, so just the files' order by size is
  // compared.
  auto files = [&] {
    QStringList names = Names(lv.get());
    names.removeIf([](const QString& n) { return !n.contains(u'.'); });
    return names;
  };
  // The first click on a new column sorts upwards, a second one on the same column turns the order
  // round.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeSection);
  QCOMPARE(lv->Header()->SortColumn(), 1);
  QCOMPARE(lv->Header()->SortDirection(), sdAscending);
  QTRY_COMPARE(files(), (QStringList{"echo.txt", "beta.txt", "charlie.txt", "Bravo.md"}));
  QCOMPARE(header->sortIndicatorSection(), 1);

  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeSection);
  QCOMPARE(lv->Header()->SortDirection(), sdDescending);
  QTRY_COMPARE(files(), (QStringList{"Bravo.md", "charlie.txt", "beta.txt", "echo.txt"}));
  QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestListview::typeAhead_data() {
  QTest::addColumn<TViewStyleEx>("style");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");
  QTest::newRow("first letter") << vsxReport << "b"
                                << "beta.txt";
  // With beta.txt found by the first b, a repeated letter looks for the next item with b instead
  // of one that begins with "bb".
  QTest::newRow("same letter again moves on") << vsxList << "bb"
                                              << "Bravo.md";
  // Different letters add up to a prefix: "br" passes over beta.txt.
  QTest::newRow("prefix") << vsxIcon << "br"
                          << "Bravo.md";
  QTest::newRow("ignores case") << vsxReport << "BR"
                                << "Bravo.md";
  QTest::newRow("folder") << vsxSmallIcon << "de"
                          << "delta";
  // The empty expected text tells the test to compare with the focus from before the typing.
  QTest::newRow("no match keeps the focus") << vsxReport << "x" << QString();  // as it was
}

void TestListview::typeAhead() {
  QFETCH(TViewStyleEx, style);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetViewStyle(style);
  // Typing goes to the focused view of the active window. Activation comes
  // through the event queue and may make the first row current: wait for it
  // before taking the focus that a miss must keep.
  lv->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(lv.get()));
  lv->CurrentView()->setFocus();
  QTRY_VERIFY(lv->CurrentView()->hasFocus());
  // Read after the activation has settled, for the reason given above; read earlier, it could
  // differ without any key.
  const QString before = NameOf(lv->FocusedNode());
  QTest::keyClicks(lv->CurrentView(), typed);
  QCOMPARE(NameOf(lv->FocusedNode()), expected.isEmpty() ? before : expected);
  if (!expected.isEmpty()) {
    // A hit selects the found item alone, so what is selected and what has the focus agree.
    QCOMPARE(lv->SelectedNodes().size(), 1);
    QVERIFY(lv->Selected(lv->FocusedNode()));
  }
}

void TestListview::incrementalSearchHandlerDecides() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QStringList texts;
  // A handler that matches by the end of the name shows that its Result,
  // not the list view's own comparison, decides.
  lv->OnIncrementalSearch = [&](TObject* sender, PVirtualNode node, const QString& text,
                                int& result) {
    QCOMPARE(sender, lv.get());
    // The result arrives as 0, which means a match, so a handler that leaves it alone accepts the
    // node.
    QCOMPARE(result, 0);
    TNamespace ns;
    QVERIFY(lv->ValidateNamespace(node, ns));
    texts << text;
    result = ns.GetNameInFolder().endsWith(text, Qt::CaseInsensitive) ? 0 : 1;
  };
  // No name ends with "m", so the first letter finds nothing. The text must still grow to "md",
  // which Bravo.md ends with. No name begins with it, so the view's own comparison could not have
  // found this.
  QTest::keyClicks(lv->CurrentView(), QStringLiteral("md"));
  QCOMPARE(NameOf(lv->FocusedNode()), QStringLiteral("Bravo.md"));
  QVERIFY(texts.contains(QStringLiteral("md")));
}

void TestListview::contextMenus() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TDetailsView* view = lv->DetailsView();
  // Near the bottom edge, below the few rows of the small tree.
  const QPoint empty(50, view->viewport()->height() - 10);
  const QPoint item =
      view->visualRect(lv->FindNode(Path(QStringLiteral("beta.txt"))).Index()).center();
  // Sends just the menu event, without the mouse press that comes before it in real use. The last
  // part of this test adds the press.
  auto rightClick = [&](QPoint at) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &e);
  };
  rightClick(empty);  // no menu set: nothing
  QVERIFY(!lv->findChild<QMenu*>(QStringLiteral("ItemMenu")));

  TPopupMenu menu(nullptr);
  int popups = 0;
  QPoint at;
  // Counts the openings of the window's menu and keeps the place, so the checks can tell it from
  // an item's menu.
  menu.OnPopup = [&](TObject*) {
    ++popups;
    at = menu.PopupPoint();
  };
  lv->SetPopupMenu(&menu);
  rightClick(empty);
  QCOMPARE(popups, 1);
  // The menu is placed in screen coordinates, not in those of the viewport.
  QCOMPARE(at, view->viewport()->mapToGlobal(empty));
  menu.ShownMenu()->close();

  // With toContextMenus an item has its own menu; the window's stays shut.
  TVETTreeOptions* o = lv->TreeOptions();
  o->SetVETShellOptions(o->VETShellOptions() + toContextMenus);
  rightClick(item);
  QCOMPARE(popups, 1);
  QMenu* itemMenu = lv->findChild<QMenu*>(QStringLiteral("ItemMenu"));
  QVERIFY(itemMenu);
  // The default action stands for what opening the item does, so the item's menu must mark one.
  QVERIFY(itemMenu->defaultAction());
  itemMenu->close();

  // Without the option, the same click on the item goes to the window's menu.
  o->SetVETShellOptions(o->VETShellOptions() - toContextMenus);
  rightClick(item);
  QCOMPARE(popups, 2);
  menu.ShownMenu()->close();

  // List and icons, a pane full of items: beside a name is empty space.
  o->SetVETShellOptions(o->VETShellOptions() + toContextMenus);
  // With this many items the views have hardly any free ground left, so a user can reach the
  // window's menu only beside the names.
  for (int i = 0; i < 400; ++i) QVERIFY(WriteFile(Path(QStringLiteral("f%1").arg(i)), 1));
  lv->RefreshTree(false);
  QVERIFY(Listed(lv.get()));
  for (TViewStyleEx style : {vsxList, vsxIcon}) {
    lv->SetViewStyle(style);
    QListView* list = lv->MirrorView();
    // The short name f1 leaves most of its cell empty.
    const QModelIndex short_ = lv->FindNode(Path(QStringLiteral("f1"))).Index();
    list->scrollTo(short_);
    QApplication::processEvents();
    const QRect cell = list->visualRect(short_);
    const QPoint beside(cell.right() - 2, cell.bottom() - 2);
    // The view itself still reports the item at this point, so indexAt alone cannot decide: the
    // pane has to tell the name from the space around it.
    QVERIFY(!list->viewport()->rect().isEmpty() && list->indexAt(beside) == short_);
    QContextMenuEvent e(QContextMenuEvent::Mouse, beside, list->viewport()->mapToGlobal(beside));
    QApplication::sendEvent(list->viewport(), &e);
    // The count stood at 2, so the list brings it to 3 and the icons to 4.
    QCOMPARE(popups, style == vsxList ? 3 : 4);
    menu.ShownMenu()->close();
  }

  // The press that comes before the menu decides what is drawn selected:
  // the item's menu opens exactly over an item drawn selected, in every
  // style, on the name and beside it.
  for (TViewStyleEx style : {vsxReport, vsxList, vsxSmallIcon, vsxIcon}) {
    lv->SetViewStyle(style);
    QAbstractItemView* v = lv->CurrentView();
    const QModelIndex short_ = lv->FindNode(Path(QStringLiteral("f1"))).Index();
    v->scrollTo(short_);
    QApplication::processEvents();
    const QRect cell = v->visualRect(short_);
    // The first point is about 6 pixels in from the left edge at half height, the second 2 pixels
    // in from the lower right corner.
    for (const QPoint at : {cell.center() - QPoint(cell.width() / 2 - 6, 0),
                            QPoint(cell.right() - 2, cell.bottom() - 2)}) {
      lv->ClearSelection();
      const int before = popups;
      // Press, menu, release, in this order: the press sets the selection that the menu has to
      // follow.
      QTest::mousePress(v->viewport(), Qt::RightButton, {}, at);
      QContextMenuEvent e(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
      QApplication::sendEvent(v->viewport(), &e);
      QTest::mouseRelease(v->viewport(), Qt::RightButton, {}, at);
      const bool drawnSelected = lv->Selected(PVirtualNode(QPersistentModelIndex(short_)));
      QMenu* own = nullptr;
      // Item menus from earlier rounds may still be children of the pane, so the visible one is
      // looked for and not the first.
      for (QMenu* m : lv->findChildren<QMenu*>(QStringLiteral("ItemMenu")))
        if (m->isVisible()) own = m;
      const bool itemMenu = own != nullptr;
      // Exactly one menu may open. Over a selected item it is the item's and the count stays;
      // elsewhere it is the window's and the count rises.
      QVERIFY2(itemMenu == drawnSelected && itemMenu == (popups == before),
               qPrintable(QStringLiteral("style %1 at %2,%3: selected %4, item menu %5")
                              .arg(int(style))
                              .arg(at.x())
                              .arg(at.y())
                              .arg(drawnSelected)
                              .arg(itemMenu)));
      if (own) own->close();
      // Closed before the next round, as an open menu would take part in it. There is none when
      // the item's own menu was shown.
      if (menu.ShownMenu()) menu.ShownMenu()->close();
    }
  }
}

void TestListview::headerColumnMenuOnlyWithTheOption() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TPopupMenu menu(nullptr);
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
  // A window menu is set on purpose: a right click on the header must not fall through to it, with
  // or without the option.
  lv->SetPopupMenu(&menu);
  QHeaderView* header = lv->DetailsView()->header();
  auto rightClick = [&] {
    const QPoint at(10, header->height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &e);
  };
  TVETTreeOptions* o = lv->TreeOptions();
  o->SetVETShellOptions(o->VETShellOptions() - toShellColumnMenu);
  rightClick();
  QVERIFY(!lv->findChild<QMenu*>(QStringLiteral("ColumnMenu")));
  QCOMPARE(popups, 0);

  o->SetVETShellOptions(o->VETShellOptions() + toShellColumnMenu);
  rightClick();
  QMenu* columns = lv->findChild<QMenu*>(QStringLiteral("ColumnMenu"));
  QVERIFY(columns);
  // One entry for each of the folder's four columns.
  QCOMPARE(columns->actions().size(), 4);
  QCOMPARE(popups, 0);
  columns->close();
}

void TestListview::fontSizeReachesViewsAndHeader() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  // Measured before the change, because the expected height depends on the font of the system.
  const int rowBefore = lv->DetailsView()->visualRect(lv->Model()->index(0, 0)).height();
  lv->Font()->SetSize(16);
  QCOMPARE(lv->DetailsView()->font().pointSize(), 16);
  QCOMPARE(lv->DetailsView()->header()->font().pointSize(), 16);
  QCOMPARE(lv->MirrorView()->font().pointSize(), 16);
  // The rows are laid out again later than the font is set, hence the wait.
  QTRY_VERIFY(lv->DetailsView()->visualRect(lv->Model()->index(0, 0)).height() > rowBefore);
}

void TestListview::viewStateRoundTrip() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  lv->SetSelected(lv->FindNode(Path(QStringLiteral("beta.txt"))), true);
  lv->SetSelected(lv->FindNode(Path(QStringLiteral("echo.txt"))), true);
  lv->SetFocusedNode(lv->FindNode(Path(QStringLiteral("echo.txt"))));
  const TListviewViewState state = lv->CaptureViewState();
  QCOMPARE(state.Selected.size(), 2);

  // Moves to another folder first, so that ApplyViewState has to bring back the folder as well as
  // the selection and the focus.
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QVERIFY(Listed(lv.get()));
  lv->ApplyViewState(state);
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
  // The items can be selected again once the folder is listed, so the focus is waited for and the
  // selection checked after it.
  QTRY_COMPARE(NameOf(lv->FocusedNode()), QStringLiteral("echo.txt"));
  QCOMPARE(lv->SelectedNodes().size(), 2);
  QVERIFY(lv->Selected(lv->FindNode(Path(QStringLiteral("beta.txt")))));
}

// All of 2,500 items selected: the view state keeps the focused item, not a
// list of every name for the settings file to carry.
void TestListview::viewStateKeepsABoundedSelection() {
  QTemporaryDir dir;
  for (int i = 0; i < 2500; ++i) QVERIFY(WriteFile(dir.filePath(QStringLiteral("f%1").arg(i)), 1));
  Pane lv = OpenPane(dir.path());
  QVERIFY(lv);
  lv->CurrentView()->setFocus();
  QTest::keyClick(lv->CurrentView(), Qt::Key_A, Qt::ControlModifier);
  lv->SetFocusedNode(lv->FindNode(dir.filePath(QStringLiteral("f42"))));
  TListviewViewState state = lv->CaptureViewState();
  // Above the limit the list is left empty rather than cut short: a part of the names would
  // restore a selection that the user never made.
  QVERIFY(state.Selected.isEmpty());
  QCOMPARE(state.Focused, TNamespace::FromPath(dir.filePath(QStringLiteral("f42"))));
  // Up to the limit, the selection is kept whole.
  lv->ClearSelection();
  // Exactly 2,000 items must all be kept, so the limit itself still counts as allowed.
  for (int i = 0; i < 2000; ++i)
    lv->SetSelected(lv->FindNode(dir.filePath(QStringLiteral("f%1").arg(i))), true);
  state = lv->CaptureViewState();
  QCOMPARE(state.Selected.size(), 2000);
}

void TestListview::hintsFollowShowHint() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TDetailsView* view = lv->DetailsView();
  const QRect rect = view->visualRect(lv->FindNode(Path(QStringLiteral("Bravo.md"))).Index());
  // Sends the tooltip event straight to the viewport, so there is no hover delay to wait for, and
  // returns the text shown or an empty one.
  auto hover = [&] {
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, rect.center(), view->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view->viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  lv->SetShowHint(false);
  QCOMPARE(hover(), QString());
  lv->SetShowHint(true);
  TVETTreeOptions* o = lv->TreeOptions();
  // With the option the hint begins with the name and goes on with the details. Without it the
  // hint is the name alone.
  o->SetVETShellOptions(o->VETShellOptions() + toShellHints);
  const QString detailed = hover();
  QVERIFY(detailed.startsWith(QStringLiteral("Bravo.md")));
  QVERIFY(detailed.contains(u'\n'));  // the item's details, one a line
  o->SetVETShellOptions(o->VETShellOptions() - toShellHints);
  QCOMPARE(hover(), QStringLiteral("Bravo.md"));
  QToolTip::hideText();
}

void TestListview::innerViewsCarryThePanesName() {
  TVirtualExplorerListviewEx lv(nullptr, QStringLiteral("LV11"));
  // Set after the views exist, so the pane has to pass later changes on to both and not just copy
  // the name when it is built.
  lv.setAccessibleName(QStringLiteral("Files, pane at top left"));
  lv.show();
  QCOMPARE(lv.DetailsView()->accessibleName(), lv.accessibleName());
  QCOMPARE(lv.MirrorView()->accessibleName(), lv.accessibleName());
  QCOMPARE(lv.accessibleName(), QStringLiteral("Files, pane at top left"));
  QCOMPARE(lv.objectName(), QStringLiteral("LV11"));
}

namespace {
// A host that leaves everything to the view.
class NullHost : public TItemViewHost {
 public:
  // False says that the key was not used, so the view goes on to handle it. In the same way the
  // empty hint and the invalid index below offer no tooltip and no place to drop.
  bool ItemViewKey(QAbstractItemView*, QKeyEvent*) override { return false; }
  void ItemViewSearch(QAbstractItemView*, const QString&) override {}
  void ItemViewContextMenu(QAbstractItemView*, const QModelIndex&, const QPoint&) override {}
  QString ItemViewHint(QAbstractItemView*, const QModelIndex&) override { return {}; }
  void ItemViewStartDrag(QAbstractItemView*) override {}
  QModelIndex ItemViewDragOver(QAbstractItemView*, QDragMoveEvent*) override { return {}; }
  void ItemViewDragLeave(QAbstractItemView*) override {}
  void ItemViewDrop(QAbstractItemView*, QDropEvent*) override {}
};
}  // namespace

void TestListview::cachedScrollBarDrawsAsTheStyleDraws_data() {
  QTest::addColumn<Qt::Orientation>("orientation");
  QTest::addColumn<int>("maximum");
  QTest::addColumn<int>("value");
  QTest::addColumn<bool>("enabled");
  // With a page of 20 against 100,000 the handle is as small as the style lets it be.
  QTest::newRow("vertical, 100,000 rows, at the top") << Qt::Vertical << 100000 << 0 << true;
  QTest::newRow("vertical, in the middle") << Qt::Vertical << 100000 << 50000 << true;
  QTest::newRow("vertical, at the end") << Qt::Vertical << 100000 << 100000 << true;
  // A page of 20 and a range of 30 give a handle of 20 / 50, two fifths of the groove.
  QTest::newRow("vertical, a big handle") << Qt::Vertical << 30 << 10 << true;
  QTest::newRow("vertical, disabled") << Qt::Vertical << 30 << 10 << false;
  QTest::newRow("horizontal, at the start") << Qt::Horizontal << 5000 << 0 << true;
  QTest::newRow("horizontal, at the end") << Qt::Horizontal << 5000 << 5000 << true;
  // A range of 0 leaves nowhere to scroll, which the style may draw in its own way.
  QTest::newRow("horizontal, nothing to scroll") << Qt::Horizontal << 0 << 0 << true;
}

void TestListview::cachedScrollBarDrawsAsTheStyleDraws() {
  QFETCH(Qt::Orientation, orientation);
  QFETCH(int, maximum);
  QFETCH(int, value);
  QFETCH(bool, enabled);
  const QSize size = orientation == Qt::Vertical ? QSize(16, 300) : QSize(420, 16);
  // Both bars go through this one function, so they differ in nothing but their class.
  const auto setUp = [&](QScrollBar& bar, int max, int at) {
    bar.resize(size);
    bar.setPageStep(20);
    bar.setRange(0, max);
    bar.setValue(at);
    bar.setEnabled(enabled);
  };
  QScrollBar plain(orientation);
  setUp(plain, maximum, value);
  const QImage expected = plain.grab().toImage();

  // Drawn first in another state, then twice in this one: the second comes
  // from the kept picture.
  TCachedScrollBar cached(orientation);
  // The maximum differs from the tested one in every row: 30 and 10 become 530 and 12, and 0 and 0
  // become 500 and 7. A picture kept from here and wrongly used again would fail the first
  // comparison.
  setUp(cached, maximum + 500, value / 2 + 7);
  (void)cached.grab();
  setUp(cached, maximum, value);
  // This drawing must notice the changed state; the next finds the state unchanged.
  QCOMPARE(cached.grab().toImage(), expected);
  QCOMPARE(cached.grab().toImage(), expected);
}

void TestListview::viewsStillFollowTheirScrollBars() {
  // The cached bars replace the views' own: scrolling by the bar moves the
  // rows, and the item view still hears the bar's value (here: it fetches
  // more rows when the bar reaches its end).
  class Growing : public QStandardItemModel {
   public:
    // Off while the model is filled and the view is first shown, so that nothing is fetched before
    // the bar is moved.
    bool more = false;
    bool canFetchMore(const QModelIndex& parent) const override {
      return more && !parent.isValid();
    }
    void fetchMore(const QModelIndex&) override {
      // Cleared before the rows are added, so the model offers itself for fetching just once and
      // grows by exactly 10.
      more = false;
      for (int i = 0; i < 10; ++i) appendRow(new QStandardItem(QStringLiteral("more")));
    }
  };
  // Both views are checked, as each sets up its own bars.
  for (const bool details : {true, false}) {
    Growing model;
    for (int i = 0; i < 300; ++i) model.appendRow(new QStandardItem(QString::number(i)));
    // Model and host are declared before the view, so they outlive it: locals are destroyed in
    // reverse order, and the view points to both.
    NullHost host;
    std::unique_ptr<QAbstractItemView> view;
    if (details)
      view = std::make_unique<TDetailsView>(&host, nullptr);
    else
      view = std::make_unique<TMirrorView>(&host, nullptr);
    view->setModel(&model);
    view->resize(300, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Makes sure that the cached bars are in use, or the checks below would say nothing about
    // them.
    QVERIFY(dynamic_cast<TCachedScrollBar*>(view->verticalScrollBar()));
    QVERIFY(dynamic_cast<TCachedScrollBar*>(view->horizontalScrollBar()));
    QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
    model.more = true;
    // The item at the top left corner before scrolling; another one must be there afterwards.
    const QModelIndex top = view->indexAt(QPoint(2, 2));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QVERIFY(view->indexAt(QPoint(2, 2)) != top);
    // 300 rows and the 10 fetched: the view heard that the bar had reached its end, and heard it
    // through the replaced bar.
    QCOMPARE(model.rowCount(), 310);
  }
}

#include "TestMain.h"
// Defines the program's entry for this class. The moc output follows because a class with Q_OBJECT
// is defined in this .cpp file.
HEXAPANE_TEST_MAIN(TestListview)
#include "tst_listview.moc"
