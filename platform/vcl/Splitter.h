#pragma once
// TSplitter: a bar between aligned controls. Dragging it moves a patterned
// line; releasing resizes the control just before it (left of a left-aligned
// splitter, above a top-aligned one). Esc cancels the drag.
#include <memory>

#include "platform/vcl/Control.h"

class TSplitter : public TControl {
  Q_OBJECT
 public:
  explicit TSplitter(QWidget* parent, const QString& name = {});
  ~TSplitter() override;

  int MinSize() const { return minSize_; }
  void SetMinSize(int v) { minSize_ = v; }
  bool AutoSnap() const { return autoSnap_; }
  void SetAutoSnap(bool v) { autoSnap_ = v; }

  // The control the splitter resizes: the one that ends where it begins in
  // its stacking direction, never another splitter; null when none does.
  TControl* ControlBefore() const;
  // Drags the splitter by `delta` pixels as the mouse would (press, move, release).
  void DragBy(int delta);
  bool Dragging() const { return dragging_; }

  TNotifyEvent OnMoved;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
  void BeginDrag(int pos);
  void MoveDrag(int pos);
  void EndDrag(bool apply);
  void CancelDrag() { EndDrag(false); }

  int minSize_ = 30;
  bool autoSnap_ = false;
  bool dragging_ = false;
  TControl* target_ = nullptr;
  int startPos_ = 0;   // pointer position at the press, in the parent
  int startSize_ = 0;  // target's size at the press
  int newSize_ = 0;
  int maxSize_ = 0;
  std::unique_ptr<QWidget> line_;
};
