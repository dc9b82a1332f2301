// The pane list view's items over a temporary folder: styles, selection, rename, sorting,
// type-ahead, menus, hints.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "PaneFixture.h"
#include "platform/vcl/Menus.h"

class TestListview : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(tree_.Make()); }
  void cleanup() { tree_.Remove(); }

  void styleSwitchKeepsSelection_data();
  void styleSwitchKeepsSelection();
  void refreshKeepsSelectionAndFocus();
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
  void hintsFollowShowHint();
  void innerViewsCarryThePanesName();

 private:
  QString Root() const { return tree_.Root(); }
  QString Path(const QString& name) const { return tree_.Path(name); }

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
  const PVirtualNode beta = lv->FindNode(Path(QStringLiteral("beta.txt")));
  const PVirtualNode charlie = lv->FindNode(Path(QStringLiteral("charlie.txt")));
  lv->SetSelected(beta, true);
  lv->SetSelected(charlie, true);
  lv->SetFocusedNode(charlie);

  lv->SetViewStyle(style);
  QCOMPARE(lv->ViewStyle(), style);
  QCOMPARE(lv->CurrentView(), lv->MirrorView());
  QVERIFY(lv->MirrorView()->isVisible());
  QVERIFY(!lv->DetailsView()->isVisible());
  QCOMPARE(lv->MirrorView()->iconSize(), QSize(iconSize, iconSize));
  QVERIFY(lv->MirrorView()->uniformItemSizes());
  QCOMPARE(lv->SelectedNodes().size(), 2);
  QVERIFY(lv->Selected(beta) && lv->Selected(charlie));
  QCOMPARE(lv->FocusedNode(), charlie);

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
  WriteFile(Path(QStringLiteral("aaa.txt")), 5);  // moves the others down a row
  QVERIFY(QFile::remove(Path(QStringLiteral("echo.txt"))));

  lv->RefreshTree(false);
  QVERIFY(Listed(lv.get()));
  QVERIFY(lv->FindNode(Path(QStringLiteral("aaa.txt"))));
  QVERIFY(!lv->FindNode(Path(QStringLiteral("echo.txt"))));
  QStringList selected;
  for (const PVirtualNode& n : lv->SelectedNodes()) selected << NameOf(n);
  selected.sort();
  QCOMPARE(selected, (QStringList{QStringLiteral("beta.txt"), QStringLiteral("delta")}));
  QCOMPARE(NameOf(lv->FocusedNode()), QStringLiteral("delta"));
  QCOMPARE(lv->Header()->Columns()->Count(), 4);
}

void TestListview::findNode() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QCOMPARE(NameOf(lv->FindNode(Path(QStringLiteral("Bravo.md")))), QStringLiteral("Bravo.md"));
  QCOMPARE(NameOf(lv->FindNode(Path(QStringLiteral("alpha")))), QStringLiteral("alpha"));
  QVERIFY(!lv->FindNode(Path(QStringLiteral("bravo.md"))));     // case counts
  QVERIFY(!lv->FindNode(Path(QStringLiteral("alpha/inner"))));  // not in this folder
  QVERIFY(!lv->FindNode(Path(QStringLiteral("missing.txt"))));
  TNamespace ns;
  QVERIFY(lv->ValidateNamespace(lv->FindNode(Path(QStringLiteral("echo.txt"))), ns));
  QCOMPARE(ns.GetNameInFolder(), QStringLiteral("echo.txt"));
  QVERIFY(!lv->ValidateNamespace(PVirtualNode(), ns));

  lv->SetSelected(lv->FindNode(Path(QStringLiteral("echo.txt"))), true);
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
  const auto editors = lv->CurrentView()->viewport()->findChildren<QLineEdit*>();
  QCOMPARE(editors.size(), 1);
  QLineEdit* editor = editors.first();
  QCOMPARE(editor->text(), QStringLiteral("beta.txt"));
  QCOMPARE(editor->selectedText(), QStringLiteral("beta"));  // the extension stays
  editor->setText(QStringLiteral("gamma.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_VERIFY(QFile::exists(Path(QStringLiteral("gamma.txt"))));
  QVERIFY(!QFile::exists(Path(QStringLiteral("beta.txt"))));
  QTRY_VERIFY(lv->FindNode(Path(QStringLiteral("gamma.txt"))));
  QVERIFY(lv->MessageText().isEmpty());
}

void TestListview::editNodeRefusal_data() {
  QTest::addColumn<QString>("newName");
  QTest::newRow("slash") << QStringLiteral("a/b.txt");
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
  QTRY_VERIFY(!lv->MessageText().isEmpty());
  QVERIFY(QFile::exists(Path(QStringLiteral("beta.txt"))));
  QCOMPARE(QFileInfo(Path(QStringLiteral("charlie.txt"))).size(), 200);
  QCOMPARE(NameOf(beta), QStringLiteral("beta.txt"));
}

void TestListview::columnsFollowTheFolder() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  auto captions = [&] {
    QStringList c;
    for (int i = 0; i < lv->Header()->Columns()->Count(); ++i)
      c << lv->Header()->Columns()->Items(i)->Text();
    return c;
  };
  QCOMPARE(captions(), lv->Model()->ColumnCaptions());
  QCOMPARE(captions().first(), QStringLiteral("Name"));
  QCOMPARE(lv->Header()->SortColumn(), 0);  // sorted by name at first
  lv->BrowseTo(TNamespace::Computer());
  QCOMPARE(captions(), lv->Model()->ColumnCaptions());
  QVERIFY(captions().contains(QStringLiteral("Free Space")));
}

void TestListview::sortColumnRecordsWithoutSorting() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  const QStringList before = Names(lv.get());
  lv->Header()->SetSortColumn(1);
  lv->Header()->SetSortDirection(sdDescending);
  QCOMPARE(lv->DetailsView()->header()->sortIndicatorSection(), 1);
  QCOMPARE(lv->DetailsView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  QCOMPARE(lv->Model()->SortColumn(), 0);  // nothing asked the model to sort
  QCOMPARE(Names(lv.get()), before);
  lv->Header()->SetSortColumn(99);  // held within the columns
  QCOMPARE(lv->Header()->SortColumn(), 3);

  lv->SortTree(0, sdDescending, false);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(Names(lv.get()),
           (QStringList{"delta", "alpha", "echo.txt", "charlie.txt", "Bravo.md", "beta.txt"}));
}

void TestListview::headerClickSorts() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QHeaderView* header = lv->DetailsView()->header();
  const QPoint sizeSection(header->sectionViewportPosition(1) + 10, header->height() / 2);
  auto files = [&] {
    QStringList names = Names(lv.get());
    names.removeIf([](const QString& n) { return !n.contains(u'.'); });
    return names;
  };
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
  QTest::newRow("same letter again moves on") << vsxList << "bb"
                                              << "Bravo.md";
  QTest::newRow("prefix") << vsxIcon << "br"
                          << "Bravo.md";
  QTest::newRow("ignores case") << vsxReport << "BR"
                                << "Bravo.md";
  QTest::newRow("folder") << vsxSmallIcon << "de"
                          << "delta";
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
  const QString before = NameOf(lv->FocusedNode());
  QTest::keyClicks(lv->CurrentView(), typed);
  QCOMPARE(NameOf(lv->FocusedNode()), expected.isEmpty() ? before : expected);
  if (!expected.isEmpty()) {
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
    QCOMPARE(result, 0);
    TNamespace ns;
    QVERIFY(lv->ValidateNamespace(node, ns));
    texts << text;
    result = ns.GetNameInFolder().endsWith(text, Qt::CaseInsensitive) ? 0 : 1;
  };
  QTest::keyClicks(lv->CurrentView(), QStringLiteral("md"));
  QCOMPARE(NameOf(lv->FocusedNode()), QStringLiteral("Bravo.md"));
  QVERIFY(texts.contains(QStringLiteral("md")));
}

void TestListview::contextMenus() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QTreeView* view = lv->DetailsView();
  const QPoint empty(50, view->viewport()->height() - 10);
  const QPoint item =
      view->visualRect(lv->FindNode(Path(QStringLiteral("beta.txt"))).Index()).center();
  auto rightClick = [&](QPoint at) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &e);
  };
  rightClick(empty);  // no menu set: nothing
  QVERIFY(!lv->findChild<QMenu*>(QStringLiteral("ItemMenu")));

  TPopupMenu menu(nullptr);
  int popups = 0;
  QPoint at;
  menu.OnPopup = [&](TObject*) {
    ++popups;
    at = menu.PopupPoint();
  };
  lv->SetPopupMenu(&menu);
  rightClick(empty);
  QCOMPARE(popups, 1);
  QCOMPARE(at, view->viewport()->mapToGlobal(empty));
  menu.ShownMenu()->close();

  // With toContextMenus an item has its own menu; the window's stays shut.
  TVETTreeOptions* o = lv->TreeOptions();
  o->SetVETShellOptions(o->VETShellOptions() + toContextMenus);
  rightClick(item);
  QCOMPARE(popups, 1);
  QMenu* itemMenu = lv->findChild<QMenu*>(QStringLiteral("ItemMenu"));
  QVERIFY(itemMenu);
  QVERIFY(itemMenu->defaultAction());
  itemMenu->close();

  o->SetVETShellOptions(o->VETShellOptions() - toContextMenus);
  rightClick(item);
  QCOMPARE(popups, 2);
  menu.ShownMenu()->close();
}

void TestListview::headerColumnMenuOnlyWithTheOption() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TPopupMenu menu(nullptr);
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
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
  QCOMPARE(columns->actions().size(), 4);
  QCOMPARE(popups, 0);
  columns->close();
}

void TestListview::fontSizeReachesViewsAndHeader() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  const int rowBefore = lv->DetailsView()->visualRect(lv->Model()->index(0, 0)).height();
  lv->Font()->SetSize(16);
  QCOMPARE(lv->DetailsView()->font().pointSize(), 16);
  QCOMPARE(lv->DetailsView()->header()->font().pointSize(), 16);
  QCOMPARE(lv->MirrorView()->font().pointSize(), 16);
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

  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QVERIFY(Listed(lv.get()));
  lv->ApplyViewState(state);
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
  QTRY_COMPARE(NameOf(lv->FocusedNode()), QStringLiteral("echo.txt"));
  QCOMPARE(lv->SelectedNodes().size(), 2);
  QVERIFY(lv->Selected(lv->FindNode(Path(QStringLiteral("beta.txt")))));
}

void TestListview::hintsFollowShowHint() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QTreeView* view = lv->DetailsView();
  const QRect rect = view->visualRect(lv->FindNode(Path(QStringLiteral("Bravo.md"))).Index());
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
  lv.setAccessibleName(QStringLiteral("Files, pane at top left"));
  lv.show();
  QCOMPARE(lv.DetailsView()->accessibleName(), lv.accessibleName());
  QCOMPARE(lv.MirrorView()->accessibleName(), lv.accessibleName());
  QCOMPARE(lv.accessibleName(), QStringLiteral("Files, pane at top left"));
  QCOMPARE(lv.objectName(), QStringLiteral("LV11"));
}

QTEST_MAIN(TestListview)
#include "tst_listview.moc"
