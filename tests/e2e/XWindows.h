#pragma once
// The few X11 calls the end-to-end tests need, kept apart from Qt's headers.
#include <QMargins>
#include <QRect>
#include <QString>

class XDisplay {
 public:
  XDisplay();  // the display in DISPLAY
  ~XDisplay();
  bool IsOpen() const { return display_ != nullptr; }
  QSize ScreenSize() const;
  // A mapped top-level window with this name, or 0.
  unsigned long FindWindow(const QString& name) const;
  // The window's client rectangle on the screen.
  QRect Geometry(unsigned long window) const;
  // Asks the window to close, as a window manager's close button does.
  void RequestClose(unsigned long window) const;

  // With a window manager (under one, a frame and states):
  // whether one manages the screen (it owns the WM_S0 selection);
  bool ManagerRunning() const;
  // the frame it put around the window (_NET_FRAME_EXTENTS; none: null);
  QMargins FrameExtents(unsigned long window) const;
  bool IsMaximized(unsigned long window) const;
  bool IsMinimized(unsigned long window) const;
  // the window that has the keyboard (_NET_ACTIVE_WINDOW);
  unsigned long ActiveWindow() const;
  // how many of the program's menus are open (its override-redirect
  // windows other than tool tips).
  int MappedPopups() const;

 private:
  void* display_;
};
