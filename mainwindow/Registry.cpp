/*
 * Defines the program-wide pane tables and the two lookups, which match by pointer identity.
 */
#include "mainwindow/Registry.h"

std::vector<TVirtualExplorerListviewEx*> ListViews;
std::map<TVirtualExplorerListviewEx*, TVirtualExplorerCombobox*> ComboOfListView;
std::map<TSpeedButton*, TVirtualExplorerListviewEx*> ListViewOfButton;

TVirtualExplorerCombobox* ComboOf(TVirtualExplorerListviewEx* L) {
  return ComboOfListView[L];
}

TVirtualExplorerListviewEx* ListViewOf(TSpeedButton* B) {
  // find, unlike operator[], leaves the map unchanged for an unknown button.
  auto it = ListViewOfButton.find(B);
  return it == ListViewOfButton.end() ? nullptr : it->second;
}
