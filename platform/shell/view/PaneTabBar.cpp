/*
 * Sets up a pane's tabs and turns mouse events on them into drops and close requests. A drag of
 * URLs is accepted on entry wherever it is, then judged by the tab under it as it moves.
 */
#include "platform/shell/view/PaneTabBar.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>

TPaneTabBar::TPaneTabBar(QWidget* parent) : QTabBar(parent) {
  setObjectName(QStringLiteral("PaneTabBar"));
  setAcceptDrops(true);
  setTabsClosable(true);
  setExpanding(false);
  setDocumentMode(true);
  setElideMode(Qt::ElideMiddle);
  setUsesScrollButtons(true);
  setFocusPolicy(Qt::NoFocus);  // the keys stay in the pane's list
}

void TPaneTabBar::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TPaneTabBar::dragMoveEvent(QDragMoveEvent* event) {
  const int index = tabAt(event->position().toPoint());
  if (index < 0 || !event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TPaneTabBar::dropEvent(QDropEvent* event) {
  const int index = tabAt(event->position().toPoint());
  // A drop beside the tabs, or with no handler set, is refused; otherwise accepting is left to
  // OnDrop.
  if (index < 0 || !OnDrop) {
    event->ignore();
    return;
  }
  OnDrop(index, event);
}

void TPaneTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) emit tabCloseRequested(index);
    // Handled here in full: QTabBar does not see the middle button's release.
    return;
  }
  QTabBar::mouseReleaseEvent(event);
}
