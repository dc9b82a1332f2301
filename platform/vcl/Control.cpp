/*
 * Lays out child controls along the edges of their host and keeps each control's stored bounds in
 * step with its widget. A change of bounds, visibility or alignment ends in the host's Realign,
 * which hands out the client area edge by edge and writes the results back through
 * SetAlignedBounds. A resized control then realigns its own children, so layout travels down the
 * tree synchronously. Requests made during a pass or while alignment is disabled are remembered as
 * flags rather than nested.
 */
#include "platform/vcl/Control.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>

void TFont::SetSize(int points) {
  if (points == size_) return;
  size_ = points;
  if (changed_) changed_();
}

void TFont::SetName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  if (changed_) changed_();
}

QFont TFont::Apply(QFont base) const {
  // An empty name or a size of zero or less leaves that part of the base font unchanged.
  if (!name_.isEmpty()) base.setFamily(name_);
  if (size_ > 0) base.setPointSize(size_);
  return base;
}

TAlignHost::~TAlignHost() {
  for (TControl* c : controls_) c->host_ = nullptr;
}

void TAlignHost::DeleteChildWidgets(QWidget* self) {
  // A child's destructor may delete a sibling: guard every pointer.
  std::vector<QPointer<QWidget>> children;
  // Copy the list first, since each deletion removes an entry from self->children().
  for (QObject* o : self->children())
    if (o->isWidgetType()) children.emplace_back(static_cast<QWidget*>(o));
  for (const QPointer<QWidget>& c : children) delete c.data();
}

void TAlignHost::RemoveControl(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

namespace {

// Whether c1 goes before c2 in the stacking order of `align`.
bool InsertBefore(const TControl* c1, const TControl* c2, TAlign align) {
  switch (align) {
    case alTop:
      return c1->Top() < c2->Top();
    case alBottom:
      // The first control in the list gets the outermost place. With >=, a control whose bottom
      // edge ties with an earlier one goes ahead of it.
      return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft:
      return c1->Left() < c2->Left();
    case alRight:
      return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default:
      return false;
  }
}

}  // namespace

void TAlignHost::EnableAlign() {
  // With nested disables, the last enable runs the pass, and then only if a request arrived
  // meanwhile.
  if (--alignDisabled_ == 0 && alignPending_) {
    alignPending_ = false;
    Realign();
  }
}

void TAlignHost::Realign() {
  if (alignDisabled_ > 0) {
    alignPending_ = true;
    return;
  }
  // A child's resize handler may ask this host to realign while it is busy:
  // run the whole pass again afterwards instead of nesting.
  if (aligning_ > 0) {
    again_ = true;
    return;
  }
  ++aligning_;
  // The limit ends the loop even if resize handlers keep asking for another pass.
  for (int pass = 0; pass < 8; ++pass) {
    again_ = false;
    // The free rectangle shrinks as controls are placed: in a 200 by 100 host, a top panel 20 high
    // and a left panel 50 wide leave the client control 150 by 80 at (50, 20).
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
      // Each control goes before the first one it strictly precedes, so equal
      // positions keep the order of creation (the window's reading order).
      std::vector<TControl*> list;
      for (TControl* c : controls_) {
        if (c->Align() != align || !c->Visible()) continue;
        auto it = list.begin();
        while (it != list.end() && !InsertBefore(c, *it, align)) ++it;
        list.insert(it, c);
      }
      for (TControl* c : list) {
        const int w = std::max(0, r - l), h = std::max(0, b - t);
        switch (align) {
          case alTop:
            c->SetAlignedBounds(l, t, w, c->Height());
            // Height is read again because a resize handler may have changed it during the call
            // above.
            t += c->Height();
            break;
          case alBottom:
            c->SetAlignedBounds(l, b - c->Height(), w, c->Height());
            b -= c->Height();
            break;
          case alLeft:
            c->SetAlignedBounds(l, t, c->Width(), h);
            l += c->Width();
            break;
          case alRight:
            c->SetAlignedBounds(r - c->Width(), t, c->Width(), h);
            r -= c->Width();
            break;
          default:
            // Nothing is subtracted here, so several alClient controls share the same rectangle.
            c->SetAlignedBounds(l, t, w, h);
            break;
        }
      }
    }
    if (!again_) break;
  }
  --aligning_;
}

TControl::TControl(QWidget* parent, const QString& name)
    : QWidget(parent), font_([this] { FontChanged(); }) {
  if (!name.isEmpty()) setObjectName(name);
  host_ = dynamic_cast<TAlignHost*>(parent);
  if (host_) host_->AddControl(this);
  // A font sized in pixels reports a point size of -1, hence the fallback to 9.
  font_.SetSize(QApplication::font().pointSize() > 0 ? QApplication::font().pointSize() : 9);
}

TControl::~TControl() {
  DeleteChildWidgets(this);
  if (host_) host_->RemoveControl(this);
}

void TControl::SetLeft(int v) {
  SetBounds(v, top_, width_, height_);
}
void TControl::SetTop(int v) {
  SetBounds(left_, v, width_, height_);
}
void TControl::SetWidth(int v) {
  SetBounds(left_, top_, v, height_);
}
void TControl::SetHeight(int v) {
  SetBounds(left_, top_, width_, v);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  ApplyBounds(left, top, width, height, false);
}

void TControl::SetAlignedBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Passing true stops the host's own placement from requesting another pass.
  ApplyBounds(left, top, width, height, true);
}

void TControl::ApplyBounds(int left, int top, int width, int height, bool fromAlign) {
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // Negative sizes stay in the fields; the widget alone gets them clamped to 0.
  setGeometry(left, top, std::max(0, width), std::max(0, height));
  if (resized) {
    // Children are aligned before Resized and OnResize run, so handlers see them already placed.
    Realign();
    Resized();
    if (OnResize) OnResize(this);
  }
  // The control is resized first, then its container puts it in its place.
  if (!fromAlign && host_ && align_ != alNone) host_->Realign();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  QWidget::setVisible(v);
  if (host_ && align_ != alNone) host_->Realign();
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  // This runs for alNone too, letting the siblings take up the space given back.
  if (host_) host_->Realign();
}

void TControl::FontChanged() {
  setFont(font_.Apply(font()));
}
