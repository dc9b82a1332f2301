#pragma once
// The pane registry: the six pane list views in visiting order, and the
// tables from a list view to its combo box and from an up button to its list
// view. They own nothing; the window fills them once when it is created.
#include <map>
#include <vector>

class TVirtualExplorerListviewEx;
class TVirtualExplorerCombobox;
class TSpeedButton;

extern std::vector<TVirtualExplorerListviewEx*> ListViews;
extern std::map<TVirtualExplorerListviewEx*, TVirtualExplorerCombobox*> ComboOfListView;
extern std::map<TSpeedButton*, TVirtualExplorerListviewEx*> ListViewOfButton;

// The combo box of a list view; an absent key yields null (and is added).
TVirtualExplorerCombobox* ComboOf(TVirtualExplorerListviewEx* L);
// The list view of an up button, or null when the button is not one of them.
TVirtualExplorerListviewEx* ListViewOf(TSpeedButton* B);
