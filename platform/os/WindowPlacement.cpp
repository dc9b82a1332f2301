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
  placement->rcNormalPosition = form->NormalBounds();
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
  const bool maximise = placement->showCmd == SW_SHOWMAXIMIZED;
  if (maximise && form->isMaximized()) {
    // Stays maximised; the rectangle is the one it returns to.
    form->SetNormalBounds(r);
    return true;
  }
  if (form->isMaximized() || form->isMinimized()) form->showNormal();
  form->SetNormalBounds(r);
  if (!maximise) return true;
  // The window system may not have the bounds yet: the ones it returns to
  // are kept with the form.
  const QRect normal = form->NormalBounds();
  form->ShowMaximized();
  form->SetNormalBounds(normal);
  return true;
}
