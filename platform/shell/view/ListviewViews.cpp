#include "platform/shell/view/ListviewViews.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

namespace itemviews {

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
    hit = view->indexAt(view->viewport()->mapFromGlobal(global));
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
    : TItemView<QTreeView>(host, parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);  // the pane sorts its model itself
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  setAutoScroll(true);
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setHighlightSections(false);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

TMirrorView::TMirrorView(TItemViewHost* host, QWidget* parent)
    : TItemView<QListView>(host, parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSelectionRectVisible(true);
  setAutoScroll(true);
}

