/*
 * Asks the X server about windows over a connection of its own, from outside the program that owns
 * them. What the window manager knows is read from properties on the windows and on the root; a
 * missing property comes back as an empty list, which the callers turn into no frame, no state or
 * no active window. The methods use the connection without testing it, so IsOpen has to be checked
 * first.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The header holds the connection as void* and so needs no Xlib header, whose macros clash with
// Qt's names.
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
  // The length counts 32-bit units, so 1024 reads at most 4096 bytes. A property of another type
  // than UTF8_STRING yields no items, and the name stays empty.
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    name = QString::fromUtf8(reinterpret_cast<char*>(data), int(count));
    XFree(data);
  }
  return name;
}

}  // namespace

namespace {
// A window that went away between a search and a question about it is no
// failure of the test's: Xlib's default handler would end the process.
int IgnoreXErrors(Display*, XErrorEvent*) {
  // Xlib ignores this value; a request that failed still reports it through its own return.
  return 0;
}
}  // namespace

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  // The handler is set for the whole process, not for this connection alone.
  XSetErrorHandler(IgnoreXErrors);
}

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
    // IsViewable needs the ancestors mapped too, so a window inside an unmapped frame is passed
    // over.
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
  // Two levels below the root: on a bare server the window is a child of the root, under a manager
  // it sits inside a frame window.
  return search(DefaultRootWindow(d), 2);
}

QRect XDisplay::Geometry(unsigned long window) const {
  Display* d = D(display_);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return {};
  Window child;
  int x = 0, y = 0;
  // The position in the attributes is relative to the parent, which may be the manager's frame, so
  // the window's own corner is translated to the root.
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
  // This asks the program to close itself, so its own closing code runs; killing the client would
  // skip that.
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  // No reply is awaited here, so without the flush the event could stay in Xlib's buffer.
  XFlush(d);
}

namespace {

// The 32-bit items of a window property (CARDINAL, ATOM, WINDOW).
std::vector<long> Longs(Display* d, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32) {
      // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so they must not
      // be read as 32-bit integers.
      const long* items = reinterpret_cast<const long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  return out;
}

bool HasState(Display* d, Window w, const char* state) {
  const long atom = long(XInternAtom(d, state, False));
  for (long a : Longs(d, w, "_NET_WM_STATE"))
    if (a == atom) return true;
  return false;
}

}  // namespace

bool XDisplay::ManagerRunning() const {
  Display* d = D(display_);
  // The digit in WM_S0 is the screen number, so this asks about screen 0.
  return XGetSelectionOwner(d, XInternAtom(d, "WM_S0", False)) != None;
}

QMargins XDisplay::FrameExtents(unsigned long window) const {
  const std::vector<long> e = Longs(D(display_), window, "_NET_FRAME_EXTENTS");
  if (e.size() != 4) return {};
  // QMargins takes left, top, right, bottom: a property of 1, 1, 20, 5 becomes QMargins(1, 20, 1,
  // 5).
  return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));  // left, right, top, bottom
}

bool XDisplay::IsMaximized(unsigned long window) const {
  Display* d = D(display_);
  // A window stretched in one direction carries just one of the two states and does not count.
  return HasState(d, window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
         HasState(d, window, "_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool XDisplay::IsMinimized(unsigned long window) const {
  return HasState(D(display_), window, "_NET_WM_STATE_HIDDEN");
}

unsigned long XDisplay::ActiveWindow() const {
  Display* d = D(display_);
  const std::vector<long> w = Longs(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW");
  return w.empty() ? 0 : static_cast<unsigned long>(w[0]);
}

int XDisplay::MappedPopups() const {
  Display* d = D(display_);
  const long toolTip = long(XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False));
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  // Managers do not reparent override-redirect windows, so looking at the root's direct children
  // is enough.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  int popups = 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || !a.override_redirect ||
        a.map_state != IsViewable)
      continue;
    // The program's own (not the manager's), and not its tool tips.
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    const bool ours = hint.res_name && qstrcmp(hint.res_name, "hexapane") == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    const std::vector<long> types = Longs(d, children[i], "_NET_WM_WINDOW_TYPE");
    if (ours && std::find(types.begin(), types.end(), toolTip) == types.end()) ++popups;
  }
  if (children) XFree(children);
  return popups;
}
