/*
 * Turns a mouse drag on a bar into a new width or height for the neighbouring aligned control.
 * BeginDrag picks the target, records the start and the limit, and shows the patterned line;
 * MoveDrag works out newSize_ and moves the line; EndDrag applies that size or, after Esc, drops
 * it. Pointer positions are in the parent's coordinates throughout.
 */
#include "platform/vcl/Splitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/vcl/Application.h"

namespace {

// The patterned line shown while dragging.
class PatternLine : public QWidget {
 public:
  explicit PatternLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
  }
};

}  // namespace

TSplitter::TSplitter(QWidget* parent, const QString& name) : TControl(parent, name) {
  setFocusPolicy(Qt::NoFocus);
}

TSplitter::~TSplitter() = default;

// Edges must meet exactly. A left-aligned panel at 0 with width 200 matches a splitter at 200; a
// right-aligned splitter at 400, 5 wide, matches a panel at 405.
TControl* TSplitter::ControlBefore() const {
  TAlignHost* host = ParentHost();
  if (!host) return nullptr;
  for (TControl* c : host->Controls()) {
    // Another splitter is never resized: when the panel between two splitters
    // is zero wide, both touch this one, and the panel is the one meant.
    if (c == this || !c->Visible() || c->Align() != Align() || qobject_cast<TSplitter*>(c))
      continue;
    switch (Align()) {
      case alLeft:
        if (c->Left() + c->Width() == Left()) return c;
        break;
      case alTop:
        if (c->Top() + c->Height() == Top()) return c;
        break;
      case alRight:
        if (c->Left() == Left() + Width()) return c;
        break;
      case alBottom:
        if (c->Top() == Top() + Height()) return c;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

void TSplitter::BeginDrag(int pos) {
  target_ = ControlBefore();
  if (!target_) return;
  TAlignHost* host = ParentHost();
  // The target may grow until the client-aligned control keeps MinSize.
  int taken = 0;
  for (TControl* c : host->Controls()) {
    if (c == target_ || !c->Visible()) continue;
    if (Horizontal() && (c->Align() == alLeft || c->Align() == alRight)) taken += c->Width();
    if (!Horizontal() && (c->Align() == alTop || c->Align() == alBottom)) taken += c->Height();
  }
  const int client = Horizontal() ? host->ClientWidth() : host->ClientHeight();
  // With a client width of 800, 200 taken and MinSize 30, the target may grow to 570. The outer
  // max keeps the limit from falling below MinSize in a narrow window.
  maxSize_ = std::max(minSize_, client - taken - minSize_);
  startPos_ = pos;
  startSize_ = Horizontal() ? target_->Width() : target_->Height();
  newSize_ = startSize_;
  dragging_ = true;
  line_ = std::make_unique<PatternLine>(parentWidget());
  line_->setGeometry(geometry());
  line_->show();
  line_->raise();
  setFocus(Qt::MouseFocusReason);
  // Brings Esc to keyPressEvent during the drag; EndDrag must release it.
  grabKeyboard();
}

void TSplitter::MoveDrag(int pos) {
  if (!dragging_) return;
  // A right or bottom target grows as the pointer moves back: size 200 with the pointer going from
  // 400 to 370 gives 230.
  int size =
      startSize_ + (Align() == alLeft || Align() == alTop ? pos - startPos_ : startPos_ - pos);
  if (size < minSize_) size = autoSnap_ ? 0 : minSize_;
  size = std::min(size, maxSize_);
  newSize_ = size;
  // The splitter stays put during the drag, so the shift counts from its starting place. It uses
  // the clamped size, so the line stops at the limits.
  QRect r = geometry();
  const int shift =
      (Align() == alLeft || Align() == alTop) ? newSize_ - startSize_ : startSize_ - newSize_;
  r.translate(Horizontal() ? shift : 0, Horizontal() ? 0 : shift);
  line_->setGeometry(r);
}

void TSplitter::EndDrag(bool apply) {
  if (!dragging_) return;
  // Cleared first, so that a release after Esc does nothing.
  dragging_ = false;
  releaseKeyboard();
  line_.reset();
  // A plain click leaves the size unchanged and so raises no OnMoved.
  if (!apply || !target_ || newSize_ == startSize_) return;
  TControl* target = target_;
  const int size = newSize_;
  RunHandler([&] {
    if (Horizontal())
      target->SetWidth(size);
    else
      target->SetHeight(size);
    if (OnMoved) OnMoved(this);
  });
}

void TSplitter::DragBy(int delta) {
  // Any start would do, since only the difference counts. Without a target, MoveDrag and EndDrag
  // return at once.
  const int start = Horizontal() ? Left() + 1 : Top() + 1;
  BeginDrag(start);
  MoveDrag(start + delta);
  EndDrag(true);
}

void TSplitter::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = mapToParent(e->position().toPoint());
  BeginDrag(Horizontal() ? p.x() : p.y());
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = mapToParent(e->position().toPoint());
  MoveDrag(Horizontal() ? p.x() : p.y());
}

void TSplitter::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) EndDrag(true);
}

void TSplitter::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && dragging_) {
    CancelDrag();
    return;
  }
  TControl::keyPressEvent(e);
}

void TSplitter::paintEvent(QPaintEvent*) {
  // A bar a shade darker than the window, so that the panes read as separate.
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window).darker(118));
}
