#pragma once
// The window placement record: the rectangle a window returns to when it is
// restored, and how it is shown.
#include <QRect>

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

struct TWindowPlacement {
  unsigned length = 44;
  unsigned flags = 0;
  int showCmd = SW_SHOWNORMAL;
  QRect rcNormalPosition;  // outer rectangle, right and bottom exclusive as (x, y, w, h)
};

class TForm;
bool GetWindowPlacement(const TForm* form, TWindowPlacement* placement);
bool SetWindowPlacement(TForm* form, const TWindowPlacement* placement);
