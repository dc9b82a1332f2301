// The mirror view's items on a grid of one cell size: an item's place is
// computed from its row, so a row that comes or goes costs the same in any
// folder, and nothing is kept per item. The places are those Qt's list view
// gives the same set-up (static, wrapping, items of one size, no spacing):
// in the icon styles the item centred at the top of its cell, in the list
// styles at the cell's left, with the whole cell's width when the items run
// down columns.
#include <QItemSelection>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionRubberBand>
#include <algorithm>

#include "platform/shell/view/ListviewViews.h"

QRect TMirrorView::Grid::Place(int row) const {
  const int line = row / across, at = row % across;
  const QPoint cellAt = down ? QPoint(line * cell.width(), at * cell.height())
                             : QPoint(at * cell.width(), line * cell.height());
  return QRect(cellAt + inCell, item);
}

QSize TMirrorView::Grid::Extent() const {
  return down ? QSize(Lines() * cell.width(), across * cell.height())
              : QSize(across * cell.width(), Lines() * cell.height());
}

TMirrorView::Grid::Cells TMirrorView::Grid::CellsIn(const QRect& area) const {
  const int lineSize = down ? cell.width() : cell.height();
  const int cellSize = down ? cell.height() : cell.width();
  return {std::max(0, (down ? area.left() : area.top()) / lineSize),
          std::min(Lines() - 1, (down ? area.right() : area.bottom()) / lineSize),
          std::max(0, (down ? area.top() : area.left()) / cellSize),
          std::min(across - 1, (down ? area.bottom() : area.right()) / cellSize)};
}

bool TMirrorView::OnGrid() const {
  return gridSize().isValid() && uniformItemSizes() && isWrapping() && movement() == Static &&
         spacing() == 0 && model() && layoutDirection() == Qt::LeftToRight;
}

TMirrorView::Grid TMirrorView::Layout() const {
  Grid g;
  g.cell = gridSize();
  g.down = flow() == TopToBottom;
  g.count = model()->rowCount(rootIndex());
  const bool icons = viewMode() == IconMode;
  g.item = itemSize_.isValid() ? itemSize_.boundedTo(g.cell) : g.cell;
  if (icons)
    g.inCell = QPoint((g.cell.width() - g.item.width()) / 2, 0);
  else if (g.down)
    g.item.setWidth(g.cell.width());
  const QSize area = viewport()->size();
  g.across = std::max(1, g.down ? area.height() / g.cell.height() : area.width() / g.cell.width());
  return g;
}

void TMirrorView::doItemsLayout() {
  if (!OnGrid()) {
    TItemView<QListView>::doItemsLayout();
    return;
  }
  // The items are of one size: the first one's.
  itemSize_ = QSize();
  if (model()->rowCount(rootIndex()) > 0) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    itemSize_ = itemDelegate()->sizeHint(option, model()->index(0, modelColumn(), rootIndex()));
  }
  // What QAbstractItemView does: the scroll bars, the editors, a repaint.
  QAbstractItemView::doItemsLayout();
}

void TMirrorView::updateGeometries() {
  if (OnGrid()) {
    const Grid g = Layout();
    const QSize extent = g.Extent(), area = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, extent.width() - area.width()));
    h->setPageStep(area.width());
    h->setSingleStep((itemSize_.isValid() ? itemSize_ : g.item).width());
    v->setRange(0, std::max(0, extent.height() - area.height()));
    v->setPageStep(area.height());
    v->setSingleStep(g.item.height());
    QAbstractItemView::updateGeometries();
  } else {
    TItemView<QListView>::updateGeometries();
  }
  if (viewMode() != QListView::IconMode) return;
  // Qt steps by a whole row of icons per wheel line, three rows a notch:
  // a notch moves half a row of large icons or thumbnails instead, the same
  // in any folder.
  const int row = gridSize().isValid() ? gridSize().height() : iconSize().height();
  verticalScrollBar()->setSingleStep(std::max(fontMetrics().height(), row / 6));
}

int TMirrorView::horizontalOffset() const {
  return OnGrid() ? horizontalScrollBar()->value() : TItemView<QListView>::horizontalOffset();
}

int TMirrorView::verticalOffset() const {
  return OnGrid() ? verticalScrollBar()->value() : TItemView<QListView>::verticalOffset();
}

void TMirrorView::scrollContentsBy(int dx, int dy) {
  if (!OnGrid()) {
    TItemView<QListView>::scrollContentsBy(dx, dy);
    return;
  }
  viewport()->scroll(dx, dy);
}

QRect TMirrorView::visualRect(const QModelIndex& index) const {
  if (!OnGrid()) return TItemView<QListView>::visualRect(index);
  if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
    return {};
  const Grid g = Layout();
  if (index.row() >= g.count) return {};
  return g.Place(index.row()).translated(-Offset());
}

QModelIndex TMirrorView::ItemIndexAt(const QPoint& point) const {
  if (!OnGrid()) return TItemView<QListView>::ItemIndexAt(point);
  const Grid g = Layout();
  const QPoint at = point + Offset();
  if (at.x() < 0 || at.y() < 0) return {};
  const int column = at.x() / g.cell.width(), line = at.y() / g.cell.height();
  if (g.down ? line >= g.across : column >= g.across) return {};
  const int row = g.down ? column * g.across + line : line * g.across + column;
  if (row >= g.count || !g.Place(row).contains(at)) return {};
  return model()->index(row, modelColumn(), rootIndex());
}

void TMirrorView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!OnGrid()) {
    TItemView<QListView>::scrollTo(index, hint);
    return;
  }
  executeDelayedItemsLayout();  // the scroll range follows the rows come meanwhile
  const QRect rect = visualRect(index);
  if (!rect.isValid()) return;
  const QRect area = viewport()->rect();
  if (hint == EnsureVisible && area.contains(rect)) return;
  // Along the axis the items flow on; the other one shows a whole line.
  const auto place = [&](QScrollBar* bar, int start, int end, int size) {
    int to = bar->value();
    switch (hint) {
      case PositionAtTop:
        to += start;
        break;
      case PositionAtBottom:
        to += end - size;
        break;
      case PositionAtCenter:
        to += (start + end - size) / 2;
        break;
      case EnsureVisible:
        if (start < 0)
          to += start;
        else if (end > size)
          to += std::min(start, end - size);
        break;
    }
    bar->setValue(to);
  };
  place(verticalScrollBar(), rect.top(), rect.bottom() + 1, area.height());
  place(horizontalScrollBar(), rect.left(), rect.right() + 1, area.width());
}

QModelIndex TMirrorView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (!OnGrid()) return TItemView<QListView>::moveCursor(action, modifiers);
  const Grid g = Layout();
  if (g.count == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return model()->index(0, modelColumn(), rootIndex());
  const int row = current.row();
  // A step to the next item in the flow, to the next line, a page of lines.
  const int line = g.across;
  const QSize area = viewport()->size();
  const int page = g.across * std::max(1, g.down ? area.width() / g.cell.width()
                                                 : area.height() / g.cell.height());
  int to = row;
  switch (action) {
    case MoveLeft:
      to = g.down ? row - line : row - 1;
      break;
    case MoveRight:
      to = g.down ? row + line : row + 1;
      break;
    case MoveUp:
      to = g.down ? row - 1 : row - line;
      break;
    case MoveDown:
      to = g.down ? row + 1 : row + line;
      break;
    case MovePageUp:
      to = std::max(row % line, row - page);
      break;
    case MovePageDown:
      to = std::min(g.count - 1, row + page);
      break;
    case MoveHome:
      to = 0;
      break;
    case MoveEnd:
      to = g.count - 1;
      break;
    case MoveNext:
    case MovePrevious:
      return {};
  }
  // A step to the line after the last one, when that line is shorter than
  // the others, ends on the last item; past either end it stays.
  if (to >= g.count) to = row / line < (g.count - 1) / line ? g.count - 1 : row;
  if (to < 0) to = row;
  return model()->index(to, modelColumn(), rootIndex());
}

void TMirrorView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!OnGrid()) {
    TItemView<QListView>::setSelection(rect, command);
    return;
  }
  const Grid g = Layout();
  const QRect area = rect.normalized().translated(Offset());
  QItemSelection selection;
  if (state() != DragSelectingState && (rect.width() != 1 || rect.height() != 1)) {
    // From a key or a click with Shift: every item from the one at one
    // corner to the one at the other, in the items' order.
    const QModelIndex from = ItemIndexAt(rect.topLeft()), to = ItemIndexAt(rect.bottomRight());
    if (from.isValid() && to.isValid())
      selection.select(model()->index(std::min(from.row(), to.row()), modelColumn(), rootIndex()),
                       model()->index(std::max(from.row(), to.row()), modelColumn(), rootIndex()));
  } else if (g.count > 0 && area.right() >= 0 && area.bottom() >= 0) {
    // The lines the rectangle crosses, and in each the cells whose item it
    // touches: one range of rows per line.
    const auto [fromLine, toLine, fromCell, toCell] = g.CellsIn(area);
    for (int line = fromLine; line <= toLine; ++line) {
      int first = -1, last = -1;
      for (int at = fromCell; at <= toCell; ++at) {
        const int row = line * g.across + at;
        if (row >= g.count) break;
        if (!g.Place(row).intersects(area)) continue;
        if (first < 0) first = row;
        last = row;
      }
      if (first >= 0)
        selection.append(QItemSelectionRange(model()->index(first, modelColumn(), rootIndex()),
                                             model()->index(last, modelColumn(), rootIndex())));
    }
  }
  selectionModel()->select(selection, command);
}

void TMirrorView::mousePressEvent(QMouseEvent* event) {
  pressedAt_ = event->position().toPoint() + Offset();
  TItemView<QListView>::mousePressEvent(event);
}

void TMirrorView::mouseMoveEvent(QMouseEvent* event) {
  TItemView<QListView>::mouseMoveEvent(event);
  if (!OnGrid()) return;
  // The rubber band while dragging from empty space, as Qt's list view
  // draws it.
  if (state() == DragSelectingState && isSelectionRectVisible() &&
      selectionMode() != SingleSelection && selectionMode() != NoSelection) {
    const QRect band = QRect(pressedAt_, event->position().toPoint() + Offset()).normalized();
    const int margin = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    viewport()->update(
        band.united(band_).adjusted(-margin, -margin, margin, margin).translated(-Offset()));
    band_ = band;
  }
}

void TMirrorView::mouseReleaseEvent(QMouseEvent* event) {
  TItemView<QListView>::mouseReleaseEvent(event);
  if (!band_.isNull()) {
    viewport()->update(band_.translated(-Offset()).adjusted(-4, -4, 4, 4));
    band_ = QRect();
  }
}

void TMirrorView::PaintItems(QPaintEvent* event) {
  if (!OnGrid()) {
    TItemView<QListView>::PaintItems(event);
    return;
  }
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const Grid g = Layout();
  const QRect area = event->rect().translated(Offset());
  const QModelIndex current = currentIndex();
  const QModelIndex hover = viewport()->underMouse() && state() != DragSelectingState
                                ? indexAt(viewport()->mapFromGlobal(QCursor::pos()))
                                : QModelIndex();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QStyle::State state = option.state;
  const bool enabled = (state & QStyle::State_Enabled) != 0;
  const QItemSelectionModel* selections = selectionModel();
  // The cells the painted area covers, line by line.
  const auto [fromLine, toLine, fromCell, toCell] = g.CellsIn(area);
  for (int line = fromLine; line <= toLine; ++line) {
    for (int at = fromCell; at <= toCell; ++at) {
      const int row = line * g.across + at;
      if (row >= g.count) break;
      const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
      option.rect = g.Place(row).translated(-Offset());
      option.state = state;
      if (selections && selections->isSelected(index)) option.state |= QStyle::State_Selected;
      if (enabled) {
        const QPalette::ColorGroup group =
            (model()->flags(index) & Qt::ItemIsEnabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Disabled) option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(group);
      }
      if (focus && index == current) {
        option.state |= QStyle::State_HasFocus;
        if (this->state() == EditingState) option.state |= QStyle::State_Editing;
      }
      option.state.setFlag(QStyle::State_MouseOver, index == hover);
      itemDelegateForIndex(index)->paint(&painter, option, index);
    }
  }
  if (!band_.isNull()) {
    QStyleOptionRubberBand band;
    band.initFrom(this);
    band.shape = QRubberBand::Rectangle;
    band.opaque = false;
    band.rect =
        band_.translated(-Offset()).intersected(viewport()->rect().adjusted(-16, -16, 16, 16));
    painter.save();
    style()->drawControl(QStyle::CE_RubberBand, &band, &painter);
    painter.restore();
  }
}
