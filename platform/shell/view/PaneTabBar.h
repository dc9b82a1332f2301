#pragma once
// TPaneTabBar: the tabs of a pane. Files dropped on a tab go into that
// tab's folder (OnDrop); a middle click closes a tab.
#include <QTabBar>
#include <functional>

class QDropEvent;

class TPaneTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TPaneTabBar(QWidget* parent = nullptr);
  // Files dropped on the tab at `index`; the handler accepts the event.
  std::function<void(int index, QDropEvent* event)> OnDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
