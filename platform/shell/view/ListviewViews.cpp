#include "platform/shell/view/ListviewViews.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <cstdlib>

#include "platform/shell/core/VisibleName.h"

namespace itemviews {

// In the list and icon styles an item's cell is larger than what it draws:
// a click beside the name (or beside the icon) is on empty space, so that a
// pane full of items still offers the pane's menu.
bool OnDrawnPart(QAbstractItemView* view, const QModelIndex& hit, const QPoint& pos) {
  auto* list = qobject_cast<QListView*>(view);
  if (!list) return true;
  const QRect cell = view->visualRect(hit);
  const QFontMetrics fm = view->fontMetrics();
  const int text = fm.horizontalAdvance(VisibleName(hit.siblingAtColumn(0).data().toString()));
  const int icon = view->iconSize().width();
  if (list->viewMode() == QListView::ListMode)
    return pos.x() <= std::min(cell.right(), cell.left() + icon + 12 + text);
  // Icons: the icon centred at the top, the name centred below it.
  const int width = pos.y() < cell.top() + icon + 6 ? icon + 8 : std::min(cell.width(), text + 8);
  return std::abs(pos.x() - cell.center().x()) <= width / 2;
}

bool InAutoScrollMargin(QAbstractItemView* view, const QPoint& pos) {
  const QRect area = view->viewport()->rect();
  const int margin = view->autoScrollMargin();
  return pos.y() - area.top() < margin || area.bottom() - pos.y() < margin ||
         pos.x() - area.left() < margin || area.right() - pos.x() < margin;
}

bool AutoScrollStep(QAbstractItemView* view, const QPoint& pos) {
  const QRect area = view->viewport()->rect();
  const int margin = view->autoScrollMargin();
  bool moved = false;
  auto step = [&](QScrollBar* bar, int direction) {
    const int before = bar->value();
    bar->setValue(before + direction * std::max(bar->singleStep(), 8));
    moved = moved || bar->value() != before;
  };
  if (pos.y() - area.top() < margin)
    step(view->verticalScrollBar(), -1);
  else if (area.bottom() - pos.y() < margin)
    step(view->verticalScrollBar(), 1);
  if (pos.x() - area.left() < margin)
    step(view->horizontalScrollBar(), -1);
  else if (area.right() - pos.x() < margin)
    step(view->horizontalScrollBar(), 1);
  return moved;
}

void PaintDropTarget(QAbstractItemView* view, const QModelIndex& target) {
  QRect rect = view->visualRect(target);
  // The whole row in details, as the selection is drawn.
  if (qobject_cast<QTableView*>(view))
    rect = QRect(0, rect.top(), view->viewport()->width(), rect.height());
  if (!rect.isValid()) return;
  QPainter p(view->viewport());
  QColor fill = view->palette().color(QPalette::Highlight);
  fill.setAlpha(70);
  p.setBrush(fill);
  p.setPen(QPen(view->palette().color(QPalette::Highlight), 1));
  p.drawRect(rect.adjusted(0, 0, -1, -1));
}

bool HandleKey(TItemViewHost* host, QAbstractItemView* view, QKeyEvent* event, bool editing) {
  // While a name is being edited the editor has the keys.
  if (editing) return false;
  return host->ItemViewKey(view, event);
}

void ContextMenu(TItemViewHost* host, QAbstractItemView* view, QContextMenuEvent* event) {
  QModelIndex hit;
  QPoint global = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // From the menu key: the focused item if it is selected, at its place.
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && view->selectionModel()->isSelected(current)) {
      hit = current;
      global = view->viewport()->mapToGlobal(view->visualRect(current).center());
    } else {
      global = view->viewport()->mapToGlobal(QPoint(8, 8));
    }
  } else {
    const QPoint pos = view->viewport()->mapFromGlobal(global);
    hit = view->indexAt(pos);
    if (hit.isValid() && !OnDrawnPart(view, hit, pos)) hit = QModelIndex();
  }
  host->ItemViewContextMenu(view, hit, global);
  event->accept();
}

bool ToolTip(TItemViewHost* host, QAbstractItemView* view, QHelpEvent* event) {
  const QModelIndex index = view->indexAt(event->pos());
  const QString text = index.isValid() ? host->ItemViewHint(view, index) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(event->globalPos(), text, view->viewport(), view->visualRect(index));
  }
  return true;
}

}  // namespace itemviews

TDetailsView::TDetailsView(TItemViewHost* host, QWidget* parent)
    : TItemView<QTableView>(host, parent) {
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setSortingEnabled(false);  // the pane sorts its model itself
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  setAutoScroll(true);
  // Rows by whole rows, columns by pixels, as a details list scrolls.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(1);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setHighlightSections(false);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TDetailsView::SetRowHeight(int height) {
  // The header resizes every row of the default size (and says so for each):
  // only a real change is worth it.
  if (height > 0 && height != verticalHeader()->defaultSectionSize())
    verticalHeader()->setDefaultSectionSize(height);
}

void TDetailsView::setSelectionModel(QItemSelectionModel* selectionModel) {
  TItemView<QTableView>::setSelectionModel(selectionModel);
  if (!model()) return;
  if (!headersSelection_ || headersSelection_->model() != model()) {
    delete headersSelection_;
    headersSelection_ = new QItemSelectionModel(model(), this);
  }
  header()->setSelectionModel(headersSelection_);
  verticalHeader()->setSelectionModel(headersSelection_);
}

QModelIndex TDetailsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  switch (action) {
    // Home and End go to the first and last item, not along the row; the
    // columns stay scrolled as they are.
    case MoveHome:
    case MoveEnd: {
      const int rows = model() ? model()->rowCount(rootIndex()) : 0;
      if (rows <= 0) return {};
      const int column = std::max(0, currentIndex().column());
      return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
    }
    // Left and right scroll the columns; the focused item stays.
    case MoveLeft:
    case MoveRight:
      horizontalScrollBar()->triggerAction(action == MoveLeft
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
      return currentIndex();
    // Tab leaves the view, as in the other styles.
    case MoveNext:
    case MovePrevious:
      return {};
    default:
      return TItemView<QTableView>::moveCursor(action, modifiers);
  }
}

TMirrorView::TMirrorView(TItemViewHost* host, QWidget* parent)
    : TItemView<QListView>(host, parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  // By pixels in every style: the grid's places are in pixels (ListviewGrid.cpp).
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSelectionRectVisible(true);
  setAutoScroll(true);
}

QRegion TMirrorView::visualRegionForSelection(const QItemSelection& selection) const {
  // In the wrapping and icon layouts Qt asks for the rectangle of every
  // selected row to paint the changed ones: a select-all of a big folder
  // held the GUI thread a quarter of a second per million rows. A large
  // change repaints the viewport instead, one paint whatever the count.
  constexpr qsizetype kRowsLookedAt = 512;
  qsizetype rows = 0;
  for (const QItemSelectionRange& range : selection) {
    rows += range.height();
    if (rows > kRowsLookedAt) return QRegion(viewport()->rect());
  }
  return TItemView<QListView>::visualRegionForSelection(selection);
}

// --- TCachedScrollBar ------------------------------------------------------------

namespace {
// The view's slots a scroll bar drives; protected in QAbstractItemView,
// named through a class of our own.
struct ViewSlots : QAbstractItemView {
  using QAbstractItemView::horizontalScrollbarAction;
  using QAbstractItemView::horizontalScrollbarValueChanged;
  using QAbstractItemView::verticalScrollbarAction;
  using QAbstractItemView::verticalScrollbarValueChanged;
};
}  // namespace

void TCachedScrollBar::Install(QAbstractItemView* view) {
  for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
    auto* bar = new TCachedScrollBar(o, view);
    const bool vertical = o == Qt::Vertical;
    if (vertical)
      view->setVerticalScrollBar(bar);
    else
      view->setHorizontalScrollBar(bar);
    // The scroll area connects its new bar to itself, but the item view's
    // own connections (made to the bar it started with) went with the old.
    if (!bar->isSignalConnected(QMetaMethod::fromSignal(&QAbstractSlider::actionTriggered))) {
      QObject::connect(
          bar, &QAbstractSlider::actionTriggered, view,
          vertical ? &ViewSlots::verticalScrollbarAction : &ViewSlots::horizontalScrollbarAction);
      QObject::connect(bar, &QAbstractSlider::valueChanged, view,
                       vertical ? &ViewSlots::verticalScrollbarValueChanged
                                : &ViewSlots::horizontalScrollbarValueChanged);
    }
  }
}

void TCachedScrollBar::paintEvent(QPaintEvent* event) {
  // Hovered or pressed parts are drawn from state QScrollBar keeps to itself.
  if (underMouse() || isSliderDown()) {
    picture_ = {};
    QScrollBar::paintEvent(event);
    return;
  }
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_All;
  opt.activeSubControls = QStyle::SC_None;
  Look look;
  look.size = size();
  look.handle =
      style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
  look.state = int(opt.state);
  look.atMinimum = opt.sliderPosition == opt.minimum;
  look.atMaximum = opt.sliderPosition == opt.maximum;
  look.palette = palette().cacheKey();
  look.style = style();
  look.ratio = devicePixelRatioF();
  if (picture_.isNull() || !(look == pictured_)) {
    picture_ = QPixmap(size() * look.ratio);
    picture_.setDevicePixelRatio(look.ratio);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
    pictured_ = look;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}
