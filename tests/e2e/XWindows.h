#pragma once
// The few X11 calls the end-to-end tests need, kept apart from Qt's headers.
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

 private:
  void* display_;
};
