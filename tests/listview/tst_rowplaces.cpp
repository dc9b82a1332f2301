// Where the pane's views put their rows, after a listing and after changes
// that come one at a time (a file made from outside): what is drawn where,
// what a click there hits, what the keys move to and what a drag selects.
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "PaneFixture.h"
#include "platform/shell/view/ListviewViews.h"

class TestRowPlaces : public QObject {
  Q_OBJECT

 private slots:
  void rowsAreWhereTheyAreHit_data();
  void rowsAreWhereTheyAreHit();
  void newRowIsShownAndHit_data();
  void newRowIsShownAndHit();
  void detailsKeysMoveByRows();
  void gridKeysMoveAlongTheGrid_data();
  void gridKeysMoveAlongTheGrid();
  void dragSelectsTheRowsItCrosses_data();
  void dragSelectsTheRowsItCrosses();
  void iconsFillRowsLeftToRight();
  void placesAreQtListViewsPlaces_data();
  void placesAreQtListViewsPlaces();

 private:
  // A pane on a folder of `count` files f0000 …, in `style`.
  Pane Open(int count, TViewStyleEx style) {
    dir_ = std::make_unique<QTemporaryDir>();
    for (int i = 0; i < count; ++i)
      if (!WriteFile(dir_->filePath(QStringLiteral("f%1").arg(i, 4, 10, QChar(u'0'))), 1))
        return nullptr;
    Pane lv = OpenPane(dir_->path());
    if (!lv) return nullptr;
    lv->SetViewStyle(style);
    QApplication::processEvents();
    return lv;
  }
  // Makes `name` from outside and tells the pane, as the notifier does.
  bool Create(TVirtualExplorerListviewEx* lv, const QString& name) {
    if (!WriteFile(dir_->filePath(name), 1)) return false;
    TKernelChangeBatch batch;
    batch.rawFolder = QFile::encodeName(dir_->path());
    batch.names = {name.toUtf8()};
    lv->Controller()->KernelChangesNotified(batch);
    return QTest::qWaitFor([&] { return bool(lv->FindNode(dir_->filePath(name))); });
  }

  std::unique_ptr<QTemporaryDir> dir_;
};

namespace {

void AddStyles() {
  QTest::addColumn<TViewStyleEx>("style");
  QTest::newRow("details") << vsxReport;
  QTest::newRow("list") << vsxList;
  QTest::newRow("small icons") << vsxSmallIcon;
  QTest::newRow("large icons") << vsxIcon;
}

// The rows whose places lie wholly in the viewport.
QList<int> WhollyShownRows(QAbstractItemView* view) {
  QList<int> rows;
  const QAbstractItemModel* m = view->model();
  for (int row = 0; row < m->rowCount(); ++row)
    if (view->viewport()->rect().contains(view->visualRect(m->index(row, 0)))) rows << row;
  return rows;
}

// A click on each of `rows` finds it, and the rows keep the model's order
// in reading order without overlapping.
bool HitWhereShown(QAbstractItemView* view, const QList<int>& rows, TViewStyleEx style) {
  for (const int row : rows) {
    const QRect place = view->visualRect(view->model()->index(row, 0));
    for (const QPoint at : {place.topLeft() + QPoint(2, 2), place.center()}) {
      if (view->indexAt(at).row() != row) {
        qWarning("row %d drawn at %d,%d is hit as %d", row, at.x(), at.y(),
                 view->indexAt(at).row());
        return false;
      }
    }
  }
  for (qsizetype i = 1; i < rows.size(); ++i) {
    const QRect a = view->visualRect(view->model()->index(rows[i - 1], 0));
    const QRect b = view->visualRect(view->model()->index(rows[i], 0));
    // Columns top to bottom in the list style, rows left to right elsewhere.
    const bool after = style == vsxList ? b.left() > a.left() || b.top() > a.top()
                                        : b.top() > a.top() || b.left() > a.left();
    if (a.intersects(b) || !after) {
      qWarning("rows %d and %d out of place", rows[i - 1], rows[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

void TestRowPlaces::rowsAreWhereTheyAreHit_data() {
  AddStyles();
}

void TestRowPlaces::rowsAreWhereTheyAreHit() {
  QFETCH(TViewStyleEx, style);
  Pane lv = Open(300, style);
  QVERIFY(lv);
  QAbstractItemView* view = lv->CurrentView();
  // At the top, and scrolled to the end.
  for (const bool end : {false, true}) {
    if (end) view->scrollTo(view->model()->index(299, 0));
    QApplication::processEvents();
    const QList<int> rows = WhollyShownRows(view);
    QVERIFY(rows.size() > 3);
    QCOMPARE(end ? rows.last() : rows.first(), end ? 299 : 0);
    QVERIFY(HitWhereShown(view, rows, style));
  }
}

void TestRowPlaces::newRowIsShownAndHit_data() {
  AddStyles();
}

void TestRowPlaces::newRowIsShownAndHit() {
  QFETCH(TViewStyleEx, style);
  Pane lv = Open(400, style);
  QVERIFY(lv);
  QAbstractItemView* view = lv->CurrentView();
  const QModelIndex top = view->indexAt(QPoint(2, 2));
  // Sorted last, made from outside: the view grows by it, and a scroll to
  // it brings it on screen where a click finds it.
  QVERIFY(Create(lv.get(), QStringLiteral("z new")));
  QCOMPARE(view->indexAt(QPoint(2, 2)), top);  // the view stays where it was
  const QModelIndex added = lv->FindNode(dir_->filePath(QStringLiteral("z new"))).Index();
  QCOMPARE(added.row(), 400);
  view->scrollTo(added);
  QApplication::processEvents();
  const QRect place = view->visualRect(added);
  QVERIFY2(view->viewport()->rect().contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(place.x())
                                                                    .arg(place.y())
                                                                    .arg(place.width())
                                                                    .arg(place.height())));
  QCOMPARE(view->indexAt(place.center()),
           added.siblingAtColumn(view->indexAt(place.center()).column()));
  // One sorted first goes in before the others; at the top of the view
  // it is the first shown, and every row shown is still hit where drawn.
  QVERIFY(Create(lv.get(), QStringLiteral("a new")));
  QCOMPARE(lv->FindNode(dir_->filePath(QStringLiteral("a new"))).Index().row(), 0);
  QVERIFY(HitWhereShown(view, WhollyShownRows(view), style));
  view->scrollTo(view->model()->index(0, 0));
  QApplication::processEvents();
  const QList<int> rows = WhollyShownRows(view);
  QVERIFY(!rows.isEmpty());
  QCOMPARE(rows.first(), 0);
  QVERIFY(HitWhereShown(view, rows, style));
}

void TestRowPlaces::detailsKeysMoveByRows() {
  Pane lv = Open(200, vsxReport);
  QVERIFY(lv);
  QAbstractItemView* view = lv->CurrentView();
  view->setFocus();
  lv->SetFocusedNode(lv->FindNode(dir_->filePath(QStringLiteral("f0010"))));
  const auto focused = [&] { return NameOf(lv->FocusedNode()); };
  QTest::keyClick(view, Qt::Key_Down);
  QCOMPARE(focused(), QStringLiteral("f0011"));
  // Left and right scroll the columns; the focus stays on its row.
  lv->DetailsView()->header()->resizeSection(0, 2000);
  QApplication::processEvents();
  QTest::keyClick(view, Qt::Key_Right);
  QCOMPARE(focused(), QStringLiteral("f0011"));
  QVERIFY(view->horizontalScrollBar()->value() > 0);
  QTest::keyClick(view, Qt::Key_Left);
  QCOMPARE(view->horizontalScrollBar()->value(), 0);
  QCOMPARE(focused(), QStringLiteral("f0011"));
  // End and Home: the last and the first item, on screen.
  QTest::keyClick(view, Qt::Key_End);
  QCOMPARE(focused(), QStringLiteral("f0199"));
  const QRect end = view->visualRect(lv->FocusedNode().Index());
  QVERIFY(end.top() >= 0 && end.bottom() < view->viewport()->height());
  QCOMPARE(view->horizontalScrollBar()->value(), 0);  // the name column stays in view
  QTest::keyClick(view, Qt::Key_Home);
  QCOMPARE(focused(), QStringLiteral("f0000"));
  QCOMPARE(view->indexAt(QPoint(2, 2)).row(), 0);
  // Shift+End selects from here to the end, whole rows.
  QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
  QCOMPARE(lv->Controller()->SelectedCount(), 200);
  QVERIFY(lv->Controller()->Selection()->isRowSelected(199, QModelIndex()));
}

void TestRowPlaces::gridKeysMoveAlongTheGrid_data() {
  QTest::addColumn<TViewStyleEx>("style");
  QTest::newRow("list") << vsxList;
  QTest::newRow("small icons") << vsxSmallIcon;
  QTest::newRow("large icons") << vsxIcon;
}

// The arrow keys go to the item beside, above and below on the grid, as
// the items are drawn; Home and End to the first and last.
void TestRowPlaces::gridKeysMoveAlongTheGrid() {
  QFETCH(TViewStyleEx, style);
  Pane lv = Open(200, style);
  QVERIFY(lv);
  QAbstractItemView* view = lv->CurrentView();
  view->setFocus();
  const auto row = [&] { return lv->FocusedNode().Index().row(); };
  const auto place = [&](int r) { return view->visualRect(view->model()->index(r, 0)); };
  // Where an item is in the whole area, however the view is scrolled.
  const auto spot = [&](int r) {
    return place(r).translated(view->horizontalScrollBar()->value(),
                               view->verticalScrollBar()->value());
  };
  lv->SetFocusedNode(lv->FindNode(dir_->filePath(QStringLiteral("f0050"))));
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
    const int from = row();
    const QRect was = spot(from);
    QTest::keyClick(view, key);
    const QRect now = spot(row());
    // One cell over in the key's direction, on the same line or column.
    switch (key) {
      case Qt::Key_Right:
        QVERIFY(now.left() > was.left() && now.top() == was.top());
        break;
      case Qt::Key_Left:
        QVERIFY(now.left() < was.left() && now.top() == was.top());
        break;
      case Qt::Key_Down:
        QVERIFY(now.top() > was.top() && now.left() == was.left());
        break;
      default:
        QVERIFY(now.top() < was.top() && now.left() == was.left());
        break;
    }
    QVERIFY(view->viewport()->rect().intersects(place(row())));  // and in view
  }
  QCOMPARE(row(), 50);  // round the square, back where it began
  QTest::keyClick(view, Qt::Key_End);
  QCOMPARE(row(), 199);
  QVERIFY(view->viewport()->rect().contains(place(199)));
  QTest::keyClick(view, Qt::Key_Home);
  QCOMPARE(row(), 0);
  QVERIFY(view->viewport()->rect().contains(place(0)));
  // Shift with a key selects every item between, in the items' order, not
  // those in the rectangle between the two.
  QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
  QCOMPARE(lv->Controller()->SelectedCount(), 200);
  lv->SetFocusedNode(lv->FindNode(dir_->filePath(QStringLiteral("f0010"))));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place(10).center());
  QCOMPARE(lv->Controller()->SelectedCount(), 1);
  view->scrollTo(view->model()->index(100, 0));
  const QPoint at = place(100).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
  QCOMPARE(row(), 100);
  QCOMPARE(lv->Controller()->SelectedCount(), 91);
  QItemSelectionModel* s = lv->Controller()->Selection();
  QVERIFY(s->isRowSelected(10, QModelIndex()) && s->isRowSelected(55, QModelIndex()) &&
          s->isRowSelected(100, QModelIndex()) && !s->isRowSelected(9, QModelIndex()) &&
          !s->isRowSelected(101, QModelIndex()));
}

void TestRowPlaces::dragSelectsTheRowsItCrosses_data() {
  AddStyles();
}

void TestRowPlaces::dragSelectsTheRowsItCrosses() {
  QFETCH(TViewStyleEx, style);
  Pane lv = Open(120, style);
  QVERIFY(lv);
  QAbstractItemView* view = lv->CurrentView();
  // From empty space beside the items (in details: below the rows of a
  // folder too short to fill the pane) across the first three items.
  const QRect first = view->visualRect(view->model()->index(0, 0));
  const QRect third = view->visualRect(view->model()->index(2, 0));
  QPoint from, to;
  if (style == vsxReport) {
    // Across the rows, starting on the first: in details a press on a row
    // selects it and a drag extends to the rows crossed.
    from = first.center();
    to = third.center();
  } else if (style == vsxList) {
    from = QPoint(first.right() - 1, first.top() + 1);  // beside the short name
    to = QPoint(third.left() + 4, third.center().y());
  } else {
    from = QPoint(first.left() + 1, first.top() + 1);  // a corner of the cell
    to = third.center();
  }
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
  for (int i = 1; i <= 4; ++i) {
    QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4,
                     view->viewport()->mapToGlobal(from + (to - from) * i / 4), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
  }
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
  QItemSelectionModel* s = lv->Controller()->Selection();
  for (const int row : {0, 1, 2})
    QVERIFY2(s->isRowSelected(row, QModelIndex()), qPrintable(QString::number(row)));
  QCOMPARE(lv->Controller()->SelectedCount(), 3);
}

void TestRowPlaces::iconsFillRowsLeftToRight() {
  Pane lv = Open(200, vsxIcon);
  QVERIFY(lv);
  auto* view = qobject_cast<QListView*>(lv->CurrentView());
  QVERIFY(view);
  const QSize grid = view->gridSize();
  QVERIFY(grid.isValid());
  const int perRow = std::max(1, view->viewport()->width() / grid.width());
  const QRect origin = view->visualRect(view->model()->index(0, 0));
  for (const int row : {0, 1, perRow - 1, perRow, perRow + 1, 2 * perRow + 3}) {
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QCOMPARE(r.left() - origin.left(), (row % perRow) * grid.width());
    QCOMPARE(r.top() - origin.top(), (row / perRow) * grid.height());
  }
  // A new file at the front moves every icon on by one place in the grid.
  QVERIFY(Create(lv.get(), QStringLiteral("a new")));
  view->doItemsLayout();
  const QRect moved = view->visualRect(view->model()->index(perRow, 0));
  QCOMPARE(moved.left() - origin.left(), 0);
  QCOMPARE(moved.top() - origin.top(), grid.height());
  QCOMPARE(view->indexAt(moved.center()).row(), perRow);
}

void TestRowPlaces::placesAreQtListViewsPlaces_data() {
  QTest::addColumn<TViewStyleEx>("style");
  QTest::newRow("list") << vsxList;
  QTest::newRow("small icons") << vsxSmallIcon;
  QTest::newRow("large icons") << vsxIcon;
  QTest::newRow("thumbnails") << vsxThumbs;
}

// The mirror view places its items itself: where Qt's own list view, set up
// the same, places them, and hit where Qt's would hit them.
void TestRowPlaces::placesAreQtListViewsPlaces() {
  QFETCH(TViewStyleEx, style);
  Pane lv = Open(250, style);
  QVERIFY(lv);
  QListView* ours = lv->MirrorView();
  QListView qt;
  qt.setModel(ours->model());
  qt.setItemDelegate(ours->itemDelegate());
  qt.setViewMode(ours->viewMode());
  qt.setMovement(ours->movement());
  qt.setFlow(ours->flow());
  qt.setWrapping(ours->isWrapping());
  qt.setWordWrap(ours->wordWrap());
  qt.setResizeMode(ours->resizeMode());
  qt.setUniformItemSizes(true);
  qt.setSpacing(0);
  qt.setFont(ours->font());
  qt.setIconSize(ours->iconSize());
  qt.setGridSize(ours->gridSize());
  qt.setFrameShape(ours->frameShape());
  qt.setVerticalScrollMode(ours->verticalScrollMode());
  qt.setHorizontalScrollMode(ours->horizontalScrollMode());
  qt.resize(ours->size());
  qt.show();
  QVERIFY(QTest::qWaitForWindowExposed(&qt));
  qt.doItemsLayout();
  ours->doItemsLayout();
  QCOMPARE(ours->viewport()->size(), qt.viewport()->size());
  QCOMPARE(ours->verticalScrollBar()->maximum(), qt.verticalScrollBar()->maximum());
  QCOMPARE(ours->horizontalScrollBar()->maximum(), qt.horizontalScrollBar()->maximum());
  for (int row = 0; row < 250; ++row) {
    const QModelIndex index = ours->model()->index(row, 0);
    QCOMPARE(ours->visualRect(index), qt.visualRect(index));
  }
  const QSize area = ours->viewport()->size();
  for (int y = 1; y < area.height(); y += 7)
    for (int x = 1; x < area.width(); x += 11)
      QCOMPARE(ours->indexAt(QPoint(x, y)), qt.indexAt(QPoint(x, y)));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestRowPlaces)
#include "tst_rowplaces.moc"
