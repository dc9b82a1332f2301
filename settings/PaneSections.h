#pragma once
// The pane sections of the settings file: a section per pane, named after
// its list view, with the column panel of the same row and column.
#include <array>

#include "mainwindow/MainImpl.h"

struct TPaneSection {
  const char* Name;
  TVirtualExplorerListviewEx* TMain::*List;
  TPanel* TMain::*Panel;
};

inline constexpr std::array<TPaneSection, 6> PaneSections{{
    {"LV11", &TMain::LV11, &TMain::HP11},
    {"LV12", &TMain::LV12, &TMain::HP12},
    {"LV13", &TMain::LV13, &TMain::HP13},
    {"LV21", &TMain::LV21, &TMain::HP21},
    {"LV22", &TMain::LV22, &TMain::HP22},
    {"LV23", &TMain::LV23, &TMain::HP23},
}};
