#include "platform/os/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/vcl/Form.h"

bool GetWindowPlacement(const TForm* form, TWindowPlacement* placement) {
  if (!form || !placement) return false;
  placement->flags = 0;
  placement->showCmd = form->isMaximized()   ? SW_SHOWMAXIMIZED
                       : form->isMinimized() ? SW_SHOWMINIMIZED
                                             : SW_SHOWNORMAL;
  if (form->isMaximized() || form->isMinimized()) {
    // The rectangle the window returns to; normalGeometry() is the client part.
    const QRect n = form->normalGeometry();
    const QMargins f = form->FrameExtents();
    placement->rcNormalPosition = n.marginsAdded(f);
  } else {
    placement->rcNormalPosition = QRect(form->Left(), form->Top(), form->Width(), form->Height());
  }
  return true;
}

namespace {

// A rectangle that would put the window wholly off every screen (a screen
// that went away, an edited settings file) is moved onto the primary one.
QRect OnSomeScreen(QRect r) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (const QScreen* s : screens)
    if (s->geometry().intersects(r)) return r;
  if (const QScreen* s = QGuiApplication::primaryScreen())
    r.moveTopLeft(s->availableGeometry().topLeft());
  return r;
}

}  // namespace

bool SetWindowPlacement(TForm* form, const TWindowPlacement* placement) {
  if (!form || !placement) return false;
  const QRect r = OnSomeScreen(placement->rcNormalPosition);
  if (form->isMaximized() || form->isMinimized()) form->showNormal();
  form->SetLeft(r.left());
  form->SetTop(r.top());
  form->SetWidth(r.width());
  form->SetHeight(r.height());
  if (placement->showCmd == SW_SHOWMAXIMIZED) form->showMaximized();
  return true;
}
