#pragma once
// The two views a pane list view shows its folder model in: a details view
// (tree view with a header, one row per item) and a mirror view (list view)
// for the icon, small icon, list and thumbnail styles. Both share one model
// and one selection model; what they do with keys, the context menu, hints,
// type-ahead and dragging is decided by their host, the pane list view.
#include <QAccessible>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QListView>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

class QKeyEvent;

class TItemViewHost {
 public:
  virtual ~TItemViewHost() = default;
  // A key the pane handles itself (open, up, rename, menu); true when used.
  virtual bool ItemViewKey(QAbstractItemView* view, QKeyEvent* event) = 0;
  // Type-ahead: `typed` is the text of one key press.
  virtual void ItemViewSearch(QAbstractItemView* view, const QString& typed) = 0;
  // Context menu at a global point; `hit` is the item under it (or invalid).
  virtual void ItemViewContextMenu(QAbstractItemView* view, const QModelIndex& hit,
                                   const QPoint& globalPos) = 0;
  // The hint for an item; empty: no hint.
  virtual QString ItemViewHint(QAbstractItemView* view, const QModelIndex& index) = 0;
  virtual void ItemViewStartDrag(QAbstractItemView* view) = 0;
  // Something is dragged over the view (entering or moving): accept or
  // ignore `event` with the action; returns the folder item the drop would
  // go into (invalid: the pane's folder, or refused).
  virtual QModelIndex ItemViewDragOver(QAbstractItemView* view, QDragMoveEvent* event) = 0;
  virtual void ItemViewDragLeave(QAbstractItemView* view) = 0;
  virtual void ItemViewDrop(QAbstractItemView* view, QDropEvent* event) = 0;
};

// Shared event handling of both views (keys, menu, hints, type-ahead).
namespace itemviews {
bool HandleKey(TItemViewHost* host, QAbstractItemView* view, QKeyEvent* event, bool editing);
void ContextMenu(TItemViewHost* host, QAbstractItemView* view, QContextMenuEvent* event);
// True when the tool tip event was handled (shown or suppressed).
bool ToolTip(TItemViewHost* host, QAbstractItemView* view, QHelpEvent* event);
// True when `pos` is on what the item `hit` draws (its icon or its name in
// the list and icon styles, anywhere on its row in details).
bool OnDrawnPart(QAbstractItemView* view, const QModelIndex& hit, const QPoint& pos);
// True when `pos` is near enough to an edge that a drag there scrolls.
bool InAutoScrollMargin(QAbstractItemView* view, const QPoint& pos);
// Scrolls one step towards the edge `pos` is near; false when it did not move.
bool AutoScrollStep(QAbstractItemView* view, const QPoint& pos);
// The highlight of the folder item a drop would go into.
void PaintDropTarget(QAbstractItemView* view, const QModelIndex& target);
// Tells assistive technology of a changed selection (ListviewAccessible.cpp).
void AnnounceSelection(QAbstractItemView* view, const QItemSelection& selected,
                       const QItemSelection& deselected);
}  // namespace itemviews

// A view's scroll bar that keeps what it last drew. Qt's scroll area raises
// both bars' containers at every layout of the view, which marks them for
// repainting: with both bars shown, every row inserted repaints both bars
// in the style (half a millisecond or more each). Drawn again unchanged,
// the bar now copies its last picture; what it looks like is decided by the
// style as before. Under the mouse or while dragged the style draws it.
class TCachedScrollBar : public QScrollBar {
 public:
  explicit TCachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr)
      : QScrollBar(orientation, parent) {}
  // Puts a cached bar in place of each of the view's scroll bars; the view
  // keeps its own handling of scrolling.
  static void Install(QAbstractItemView* view);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Look {
    QSize size;
    QRect handle;
    int state = 0;
    bool atMinimum = false, atMaximum = false;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    qreal ratio = 1;
    friend bool operator==(const Look&, const Look&) = default;
  };
  QPixmap picture_;
  Look pictured_;
};

// What both views do alike: the host decides about keys, the menu, hints,
// type-ahead and dragging.
template <class View>
class TItemView : public View {
 public:
  TItemView(TItemViewHost* host, QWidget* parent) : View(parent), host_(host) {
    TCachedScrollBar::Install(this);
    // Qt's own scrolling while dragging follows its own drag handling, which
    // the host replaces: the view scrolls by itself while a drag rests near
    // an edge.
    dragScroll_.setInterval(50);
    QObject::connect(&dragScroll_, &QTimer::timeout, this, [this] {
      if (!itemviews::AutoScrollStep(this, dragPos_)) dragScroll_.stop();
      SetDropTarget({});  // what lies under the pointer has moved
    });
  }
  void keyboardSearch(const QString& search) override { host_->ItemViewSearch(this, search); }
  // Opens the item's editor; false when the item cannot be edited now.
  bool StartEdit(const QModelIndex& index) {
    return this->edit(index, View::AllEditTriggers, nullptr);
  }
  // Lays the items out at the next pass of the event loop, together with
  // any layout already due (rows inserted schedule one).
  void ScheduleLayout() { this->scheduleDelayedItemsLayout(); }
  QModelIndex indexAt(const QPoint& point) const override {
    return pressBeside_ ? QModelIndex() : ItemIndexAt(point);
  }

 protected:
  // The item at a point of the viewport, and the items' painting, as the
  // view lays them out.
  virtual QModelIndex ItemIndexAt(const QPoint& point) const { return View::indexAt(point); }
  virtual void PaintItems(QPaintEvent* event) { View::paintEvent(event); }

  // One rule in every style: a press on what an item draws (its icon, its
  // name; anywhere on its row in details) is on the item, a press beside
  // its name is on empty space. So the item is drawn selected exactly when
  // the right button's menu is the item's (see itemviews::ContextMenu),
  // and beside a name the pane's menu opens over no highlighted item.
  void mousePressEvent(QMouseEvent* event) override {
    AsEmptySpaceBeside(event, [&] { View::mousePressEvent(event); });
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    AsEmptySpaceBeside(event, [&] { View::mouseDoubleClickEvent(event); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!itemviews::HandleKey(host_, this, event, this->state() == View::EditingState))
      View::keyPressEvent(event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    itemviews::ContextMenu(host_, this, event);
  }
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip)
      return itemviews::ToolTip(host_, this, static_cast<QHelpEvent*>(event));
    return View::viewportEvent(event);
  }
  void startDrag(Qt::DropActions) override { host_->ItemViewStartDrag(this); }
  void dragEnterEvent(QDragEnterEvent* event) override { DragOver(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { DragOver(event); }
  void dragLeaveEvent(QDragLeaveEvent*) override {
    dragScroll_.stop();
    SetDropTarget({});
    host_->ItemViewDragLeave(this);
  }
  void dropEvent(QDropEvent* event) override {
    dragScroll_.stop();
    SetDropTarget({});
    host_->ItemViewDrop(this, event);
  }
  void paintEvent(QPaintEvent* event) override {
    PaintItems(event);
    if (dropTarget_.isValid()) itemviews::PaintDropTarget(this, dropTarget_);
  }
  // A hidden view lays nothing out until it is shown, but Qt's tree view
  // asks where the old and new current rows are (to repaint them whole),
  // which lays every row out: a million rows for a click in the other view,
  // and their memory. Shown again, the view is laid out and painted anyway.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    if (this->isVisible())
      View::currentChanged(current, previous);
    else
      QAbstractItemView::currentChanged(current, previous);
  }
  // One range over every row. Qt's tree view walks every row to find the
  // holes a tree may have (a quarter of a second for a million rows); a
  // folder's rows have none.
  void selectAll() override {
    QAbstractItemModel* m = this->model();
    QItemSelectionModel* s = this->selectionModel();
    const auto mode = this->selectionMode();
    if (!m || !s || mode == View::SingleSelection || mode == View::NoSelection) return;
    const int rows = m->rowCount(this->rootIndex()), columns = m->columnCount(this->rootIndex());
    if (rows <= 0 || columns <= 0) return;
    s->select(QItemSelection(m->index(0, 0, this->rootIndex()),
                             m->index(rows - 1, columns - 1, this->rootIndex())),
              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Qt's views name a changed selection to assistive technology by listing
  // every selected cell first and taking one: 400,000 indexes on the GUI
  // thread for a select-all of 100,000 rows. The same news goes out here
  // without the list, and a bulk change as one change.
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (QAccessible::isActive()) itemviews::AnnounceSelection(this, selected, deselected);
  }

 private:
  void DragOver(QDragMoveEvent* event) {
    SetDropTarget(host_->ItemViewDragOver(this, event));
    dragPos_ = event->position().toPoint();
    if (event->isAccepted() && this->hasAutoScroll() &&
        itemviews::InAutoScrollMargin(this, dragPos_)) {
      if (!dragScroll_.isActive()) dragScroll_.start();
    } else {
      dragScroll_.stop();
    }
  }
  void SetDropTarget(const QModelIndex& target) {
    if (QPersistentModelIndex(target) == dropTarget_) return;
    dropTarget_ = target;
    this->viewport()->update();
  }

  template <class F>
  void AsEmptySpaceBeside(QMouseEvent* event, F&& handle) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex hit = ItemIndexAt(pos);
    pressBeside_ = hit.isValid() && !itemviews::OnDrawnPart(this, hit, pos);
    handle();
    pressBeside_ = false;
  }

  TItemViewHost* host_;
  bool pressBeside_ = false;          // a press beside an item's name is being handled
  QPersistentModelIndex dropTarget_;  // highlighted while something is dragged over it
  QTimer dragScroll_;
  QPoint dragPos_;  // where a drag over the view was last seen
};

// The details style: one row per item, every row as high as the others.
// A table view, not a tree view: Qt's tree view keeps a record of every row
// and makes it anew whenever a row comes or goes (16-22 ms and 40 bytes a
// row at a million rows), where the table finds a row's place from the
// row's number and keeps eight bytes a row in its hidden row header.
class TDetailsView : public TItemView<QTableView> {
  Q_OBJECT
 public:
  TDetailsView(TItemViewHost* host, QWidget* parent);
  // The column header, as a tree view names it.
  QHeaderView* header() const { return horizontalHeader(); }
  int RowHeight() const { return verticalHeader()->defaultSectionSize(); }
  void SetRowHeight(int height);
  // The headers keep a selection of their own, always empty: a header that
  // shares the view's asks for each of its columns whether every row is
  // selected, row by row, at every paint (35 ms with a million rows
  // selected). They show no selection (no highlighted sections).
  void setSelectionModel(QItemSelectionModel* selectionModel) override;
  // The scroll range first follows rows come since the last layout, as a
  // tree view's does; else a scroll to a new row stops short of it.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
    executeDelayedItemsLayout();
    TItemView<QTableView>::scrollTo(index, hint);
  }

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  QPointer<QItemSelectionModel> headersSelection_;
};

// The list, small icon, large icon and thumbnail styles. Items of one size
// on a grid (how the pane sets the view up) are placed from their row alone
// (ListviewGrid.cpp): Qt's list view places every item again whenever a row
// comes or goes (24 ms for a list, 90 ms for icons at a million rows). Set
// up otherwise (no grid) the view is Qt's list view as it is.
class TMirrorView : public TItemView<QListView> {
  Q_OBJECT
 public:
  TMirrorView(TItemViewHost* host, QWidget* parent);
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void doItemsLayout() override;

 protected:
  void updateGeometries() override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  QModelIndex ItemIndexAt(const QPoint& point) const override;
  void PaintItems(QPaintEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The grid: cells of one size, filled along rows (or down columns in the
  // list style), each item's rectangle at the same place in its cell.
  struct Grid {
    QSize cell, item;
    QPoint inCell;      // where the item's rectangle starts in its cell
    bool down = false;  // down columns, then to the right
    int across = 1;     // cells in a row (columns: in a column)
    int count = 0;      // items
    int Lines() const { return count == 0 ? 0 : (count + across - 1) / across; }
    // The item's rectangle in the whole area the items take.
    QRect Place(int row) const;
    QSize Extent() const;
    // The lines and the cells within each that `area` (in the items' area)
    // covers, clamped to the grid.
    struct Cells {
      int fromLine, toLine, fromCell, toCell;
    };
    Cells CellsIn(const QRect& area) const;
  };
  bool OnGrid() const;
  Grid Layout() const;
  QPoint Offset() const { return {horizontalOffset(), verticalOffset()}; }

  QSize itemSize_;    // what the delegate gives every item, taken at each layout
  QPoint pressedAt_;  // where a press began, in the items' area
  QRect band_;        // the rubber band being dragged, in the items' area
};
