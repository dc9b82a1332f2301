#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace {

Display* D(void* p) {
  return static_cast<Display*>(p);
}

QString WindowName(Display* d, Window w) {
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  QString name;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    name = QString::fromUtf8(reinterpret_cast<char*>(data), int(count));
    XFree(data);
  }
  return name;
}

}  // namespace

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {}

XDisplay::~XDisplay() {
  if (display_) XCloseDisplay(D(display_));
}

QSize XDisplay::ScreenSize() const {
  Display* d = D(display_);
  return QSize(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

unsigned long XDisplay::FindWindow(const QString& name) const {
  Display* d = D(display_);
  std::function<Window(Window, int)> search = [&](Window w, int depth) -> Window {
    XWindowAttributes a;
    if (WindowName(d, w) == name && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
      return w;
    if (depth == 0) return 0;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = search(children[i], depth - 1);
    if (children) XFree(children);
    return found;
  };
  return search(DefaultRootWindow(d), 2);
}

QRect XDisplay::Geometry(unsigned long window) const {
  Display* d = D(display_);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return {};
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return QRect(x, y, a.width, a.height);
}

void XDisplay::RequestClose(unsigned long window) const {
  Display* d = D(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
}
