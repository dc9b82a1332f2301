#pragma once
// The one table of the six panes: which of TMain's members make up each pane,
// in reading order (row 1 left to right, then row 2), plus the two rows.
// Composition, the pane registry, the layout presets and the tests walk these
// tables instead of listing the panes again.
#include <array>

#include "mainwindow/MainImpl.h"

struct TPaneMembers {
  int Row, Column;                         // 1-based, as in the names: HP12 is row 1, column 2
  TPanel* TMain::*HP;                      // the column panel that holds the pane
  TSplitter* TMain::*HS;                   // the splitter right of it; null in the last column
  TPanel* TMain::*BP;                      // the bar with the up button and the address box
  TPanel* TMain::*PD;                      // the up button's panel
  TSpeedButton* TMain::*UP;                // "Up one level"
  TVirtualExplorerCombobox* TMain::*CB;    // the address box
  TVirtualExplorerListviewEx* TMain::*LV;  // the folder view
};

inline constexpr std::array<TPaneMembers, 6> kPanes{{
    {1, 1, &TMain::HP11, &TMain::HS11, &TMain::BP11, &TMain::PD11, &TMain::UP11, &TMain::CB11,
     &TMain::LV11},
    {1, 2, &TMain::HP12, &TMain::HS12, &TMain::BP12, &TMain::PD12, &TMain::UP12, &TMain::CB12,
     &TMain::LV12},
    {1, 3, &TMain::HP13, nullptr, &TMain::BP13, &TMain::PD13, &TMain::UP13, &TMain::CB13,
     &TMain::LV13},
    {2, 1, &TMain::HP21, &TMain::HS21, &TMain::BP21, &TMain::PD21, &TMain::UP21, &TMain::CB21,
     &TMain::LV21},
    {2, 2, &TMain::HP22, &TMain::HS22, &TMain::BP22, &TMain::PD22, &TMain::UP22, &TMain::CB22,
     &TMain::LV22},
    {2, 3, &TMain::HP23, nullptr, &TMain::BP23, &TMain::PD23, &TMain::UP23, &TMain::CB23,
     &TMain::LV23},
}};

// The row panels, top to bottom; VS01 lies between them.
inline constexpr std::array<TPanel * TMain::*, 2> kRows{&TMain::VP01, &TMain::VP02};

// The pane at a row and column (1-based).
constexpr const TPaneMembers& PaneAt(int row, int column) {
  return kPanes[size_t((row - 1) * 3 + (column - 1))];
}
