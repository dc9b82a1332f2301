#pragma once
// A pane's tabs. Each tab is a state of the pane: its folder and selection,
// its history, style, sort and hidden items. The pane's one list view shows
// the current tab; choosing another keeps the state of the one left in its
// place and puts the chosen one's into the list view.
#include <array>
#include <vector>

#include "mainwindow/MainImpl.h"
#include "platform/shell/model/PaneController.h"

class TPaneTabBar;

struct TMain::TTabState {
  TListviewViewState view;
  TViewStyleEx style = vsxList;
  QString sortCaption = QStringLiteral("Name");
  TSortDirection direction = sdAscending;
  PaneController::History history;
  bool showHidden = true;
};

struct TMain::TPaneTabs {
  std::vector<TTabState> tabs;  // the current one is stale while it is shown
  int current = 0;
  TPanel* panel = nullptr;  // holds the bar; made with the second tab
  TPaneTabBar* bar = nullptr;
};

// A workspace: the layout and every pane's tabs, under a name.
struct TWorkspace {
  QString name;
  int layout = 4;
  struct Pane {
    std::vector<TMain::TTabState> tabs;
    int current = 0;
  };
  std::array<Pane, 6> panes;
};
