#include "platform/vcl/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWindow>

#include "platform/vcl/Application.h"

TForm::TForm(QWidget* owner)
    : QWidget(owner, Qt::Window), font_([this] { setFont(font_.Apply(font())); }) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
  DeleteChildWidgets(this);
}

void TForm::SetLeft(int v) {
  left_ = v;
  move(left_, top_);
}

void TForm::SetTop(int v) {
  top_ = v;
  move(left_, top_);
}

void TForm::SetWidth(int v) {
  SetClientWidth(v - frame_.left() - frame_.right());
}
void TForm::SetHeight(int v) {
  SetClientHeight(v - frame_.top() - frame_.bottom());
}

void TForm::SetClientWidth(int v) {
  if (v == clientWidth_) return;
  clientWidth_ = v;
  ApplyClientSize();
}

void TForm::SetClientHeight(int v) {
  if (v == clientHeight_) return;
  clientHeight_ = v;
  ApplyClientSize();
}

void TForm::ApplyClientSize() {
  // The window system answers asynchronously; the composition is aligned to
  // the requested size at once, and to the real one if it differs.
  resize(std::max(1, clientWidth_), std::max(1, clientHeight_));
  Realign();
}

void TForm::Show() {
  move(left_, top_);
  resize(std::max(1, clientWidth_), std::max(1, clientHeight_));
  show();
  UpdateFrameExtents();
}

void TForm::UpdateFrameExtents() {
  if (!isVisible()) return;
  const QRect outer = frameGeometry(), inner = geometry();
  frame_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void TForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  UpdateFrameExtents();
  if (isMinimized()) return;
  const QSize s = e->size();
  if (s.width() == std::max(1, clientWidth_) && s.height() == std::max(1, clientHeight_)) return;
  clientWidth_ = s.width();
  clientHeight_ = s.height();
  RunHandler([this] { Realign(); });
}

void TForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  UpdateFrameExtents();
  if (isMinimized() || isMaximized()) return;
  const QPoint p = frameGeometry().topLeft();
  left_ = p.x();
  top_ = p.y();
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
  if (e->type() != QEvent::WindowStateChange || inSysCommand_) return;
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
