#include "platform/vcl/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "platform/vcl/Application.h"

namespace {
// How much of the window below its top edge must stay on the work area for
// the title bar to be reached with the mouse.
constexpr int kTitleBarReach = 48;
// X11 sizes are 16-bit: a window is at most this wide and high.
constexpr int kMaxWindowSide = 32767;
// How long a shown window waits to be exposed before it sends its bounds
// anyway.
constexpr int kSettleFallbackMs = 1500;
}  // namespace

TForm::TForm(QWidget* owner)
    : QWidget(owner, Qt::Window), font_([this] { setFont(font_.Apply(font())); }) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
  DeleteChildWidgets(this);
}

void TForm::SetLeft(int v) {
  left_ = v;
  SendPosition();
}

void TForm::SetTop(int v) {
  top_ = v;
  SendPosition();
}

bool TForm::Sending() const {
  return !isVisible() || settled_;
}

void TForm::SendPosition() {
  if (Sending()) move(left_, top_);
}

void TForm::SetWidth(int v) {
  SetClientWidth(v - frame_.left() - frame_.right());
  if (frame_.isNull()) outerWidth_ = v;
}
void TForm::SetHeight(int v) {
  SetClientHeight(v - frame_.top() - frame_.bottom());
  if (frame_.isNull()) outerHeight_ = v;
}

void TForm::SetClientWidth(int v) {
  outerWidth_.reset();
  v = std::min(v, kMaxWindowSide);
  if (v == clientWidth_) return;
  clientWidth_ = v;
  ApplyClientSize();
}

void TForm::SetClientHeight(int v) {
  outerHeight_.reset();
  v = std::min(v, kMaxWindowSide);
  if (v == clientHeight_) return;
  clientHeight_ = v;
  ApplyClientSize();
}

void TForm::ApplyClientSize() {
  // The window system answers asynchronously; the composition is aligned to
  // the requested size at once, and to the real one if it differs.
  if (Sending()) resize(std::max(1, clientWidth_), std::max(1, clientHeight_));
  Realign();
}

void TForm::Show() {
  move(left_, top_);
  resize(std::max(1, clientWidth_), std::max(1, clientHeight_));
  settled_ = false;
  shownOnce_ = true;
  // Maximised from the start: the state goes with the window as it is
  // mapped, so the manager takes it maximised and it is drawn once, at
  // its final size.
  if (std::exchange(maximiseOnShow_, false))
    showMaximized();
  else
    show();
  // A window manager frames the window between its showing and its first
  // exposure; what is asked for meanwhile it would apply to the unframed
  // window, and some apply it again, late, to the framed one. So nothing is
  // sent until the window is exposed (or, should that never be seen, a
  // while has passed); then the bounds asked for are sent once, with the
  // frame known.
  if (QWindow* w = windowHandle()) w->installEventFilter(this);
  QTimer::singleShot(kSettleFallbackMs, this, &TForm::Settle);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
    Settle();
  return QWidget::eventFilter(watched, event);
}

void TForm::Settle() {
  if (settled_ || !isVisible()) return;
  settled_ = true;
  if (QWindow* w = windowHandle()) w->removeEventFilter(this);
  frame_ = CurrentFrame();
  if (InNormalState()) {
    // The title bar's place, now with the frame's size, decided before the
    // window is moved: a second move close behind the first is at times
    // lost by the manager, which then keeps the window where the first put
    // it.
    ApplyPendingBounds(true);
    resize(std::max(1, clientWidth_), std::max(1, clientHeight_));
    if (maximiseWhenSettled_) {
      maximiseWhenSettled_ = false;
      // The bounds just sent may not be back yet: they are the ones it
      // returns to.
      const QRect normal = NormalBounds();
      showMaximized();
      normalOuter_ = normal;
    }
    return;
  }
  // Maximised (or minimised) meanwhile: the bounds asked for are the ones it
  // returns to; the composition takes the size it has.
  if (normalOuter_.isEmpty())
    normalOuter_ =
        QRect(left_, top_, outerWidth_.value_or(Width()), outerHeight_.value_or(Height()));
  outerWidth_.reset();
  outerHeight_.reset();
  if (!isMinimized() && size() != QSize(clientWidth_, clientHeight_)) {
    clientWidth_ = width();
    clientHeight_ = height();
    RunHandler([this] { Realign(); });
  }
}

void TForm::ShowMaximized() {
  if (!isVisible() && !shownOnce_) {
    maximiseOnShow_ = true;
    return;
  }
  // Asked before the manager has taken the window, the state may be lost
  // (it reads the window's state once, when it takes it): asked again once
  // the window is exposed.
  if (isVisible() && !settled_) {
    maximiseWhenSettled_ = true;
    return;
  }
  showMaximized();
}

QMargins TForm::CurrentFrame() const {
  // The window system's own answer: frameGeometry() may lag behind it.
  const QWindow* w = windowHandle();
  return w ? w->frameMargins() : QMargins();
}

bool TForm::InNormalState() const {
  return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool TForm::UpdateFrameExtents() {
  if (!isVisible() || !settled_) return false;
  const QMargins frame = CurrentFrame();
  if (frame == frame_) return false;
  frame_ = frame;
  // A maximised window's frame changes too (some managers drop the
  // borders): nothing to send then.
  const bool normal = InNormalState();
  ApplyPendingBounds();
  return normal;
}

void TForm::ApplyPendingBounds(bool keepTitleBar) {
  if (!InNormalState()) {
    // Framed while maximised: the bounds asked for are the ones it returns to.
    if (normalOuter_.isEmpty() && (outerWidth_ || outerHeight_))
      normalOuter_ =
          QRect(left_, top_, outerWidth_.value_or(Width()), outerHeight_.value_or(Height()));
    outerWidth_.reset();
    outerHeight_.reset();
    return;
  }
  // The frame's corner where it was asked to be, and an outer size asked
  // for now that the frame is known.
  const bool sized = outerWidth_ || outerHeight_;
  if (outerWidth_) clientWidth_ = *outerWidth_ - frame_.left() - frame_.right();
  if (outerHeight_) clientHeight_ = *outerHeight_ - frame_.top() - frame_.bottom();
  outerWidth_.reset();
  outerHeight_.reset();
  if (keepTitleBar) ClampTitleBarToWorkArea();
  move(left_, top_);
  if (sized) ApplyClientSize();
}

QRect TForm::NormalBounds() const {
  if (InNormalState()) return QRect(left_, top_, Width(), Height());
  if (!normalOuter_.isEmpty()) return normalOuter_;
  // Where the window was before; normalGeometry() is the client part.
  return normalGeometry().marginsAdded(frame_);
}

void TForm::SetNormalBounds(const QRect& outer) {
  if (InNormalState()) {
    SetLeft(outer.left());
    SetTop(outer.top());
    SetWidth(outer.width());
    SetHeight(outer.height());
    return;
  }
  // Resizing a maximised window would make the window manager restore it;
  // the rectangle waits until the window is restored.
  normalOuter_ = outer;
}

QRect TForm::WorkAreaOfWindow() const {
  if (Screen && Screen->WorkAreaProvider) return Screen->WorkAreaProvider();
  const QRect outer(left_, top_, std::max(1, Width()), std::max(1, Height()));
  QScreen* best = nullptr;
  int bestArea = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect common = s->geometry().intersected(outer);
    const int area = common.isEmpty() ? 0 : common.width() * common.height();
    if (area > bestArea) best = s, bestArea = area;
  }
  if (!best) best = QGuiApplication::primaryScreen();
  return best ? best->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TForm::KeepTitleBarOnWorkArea() {
  if (ClampTitleBarToWorkArea()) SendPosition();
}

bool TForm::ClampTitleBarToWorkArea() {
  if (!InNormalState()) return false;
  const QRect area = WorkAreaOfWindow();
  if (area.isEmpty()) return false;
  int left = left_, top = top_;
  // The title bar runs along the top edge: the top inside the work area;
  // the left edge inside it, and the right edge too when the window fits.
  top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() - kTitleBarReach));
  if (left + Width() - 1 > area.right()) left = area.right() + 1 - Width();
  left = std::max(left, area.left());
  if (left == left_ && top == top_) return false;
  left_ = left;
  top_ = top;
  return true;
}

void TForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!Sending()) return;  // the sizes asked for are sent when it settles
  const bool reapplied = UpdateFrameExtents();
  if (isMinimized()) return;
  const QSize s = e->size();
  if (reapplied ||
      (s.width() == std::max(1, clientWidth_) && s.height() == std::max(1, clientHeight_)))
    return;
  clientWidth_ = s.width();
  clientHeight_ = s.height();
  // The window system or the user decided the size.
  if (!frame_.isNull()) outerWidth_.reset(), outerHeight_.reset();
  RunHandler([this] { Realign(); });
}

void TForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (!Sending() || UpdateFrameExtents()) return;  // placed where it was asked to be
  if (!InNormalState()) return;
  const QPoint p = geometry().topLeft();
  left_ = p.x() - frame_.left();
  top_ = p.y() - frame_.top();
}

void TForm::DefaultHandler(TMessage& message) {
  if (message.Msg != WM_SYSCOMMAND) return;
  switch (message.WParam & 0xFFF0) {
    case SC_CLOSE:
      closeApproved_ = true;
      break;
    case SC_MINIMIZE:
      if (!isMinimized()) showMinimized();
      break;
    case SC_MAXIMIZE:
      showMaximized();
      break;
    case SC_RESTORE:
      showNormal();
      break;
    default:
      break;
  }
}

void TForm::Dispatch(TMessage& message) {
  DefaultHandler(message);
}

void TForm::DoCreate() {
  if (OnCreate) RunHandler([this] { OnCreate(this); });
}

void TForm::closeEvent(QCloseEvent* e) {
  // A close asked for by the window system (its close button, its menu) is a
  // system command, which the message map may refuse; a close from the
  // program is not.
  if (e->spontaneous()) {
    TMessage m{WM_SYSCOMMAND, SC_CLOSE, 0, 0};
    closeApproved_ = false;
    bool ok = true;
    try {
      Dispatch(m);
    } catch (...) {
      ok = false;
      if (Application) Application->HandleException();
    }
    if (!ok || !closeApproved_) {
      e->ignore();
      return;
    }
  }
  TCloseAction action = caFree;
  if (OnClose) RunHandler([&] { OnClose(this, action); });
  if (action == caNone) {
    e->ignore();
    return;
  }
  e->accept();
}

void TForm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  // While it is being shown maximised the manager may report it normal for
  // a moment: only a settled window is restored.
  if (settled_ && InNormalState() && !normalOuter_.isEmpty()) {
    // Restored: to the rectangle it was given while maximised, frame included.
    const QRect r = std::exchange(normalOuter_, QRect());
    left_ = r.left();
    top_ = r.top();
    clientWidth_ = r.width() - frame_.left() - frame_.right();
    clientHeight_ = r.height() - frame_.top() - frame_.bottom();
    if (frame_.isNull()) outerWidth_ = r.width(), outerHeight_ = r.height();
    ClampTitleBarToWorkArea();  // before the one move (see Settle)
    SendPosition();
    ApplyClientSize();
  }
  if (inSysCommand_) return;
  // A minimise from the window system reaches the message map too; if the
  // map refuses it the window comes back.
  if (isMinimized() && e->spontaneous()) {
    inSysCommand_ = true;
    TMessage m{WM_SYSCOMMAND, SC_MINIMIZE, 0, 0};
    try {
      Dispatch(m);
    } catch (...) {
      if (Application) Application->HandleException();
      showNormal();
    }
    inSysCommand_ = false;
  }
}
