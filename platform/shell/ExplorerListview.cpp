/*
 * Holds the state behind a pane's list view: its column captions, the header's sort settings, the
 * view style and the folder. The header's sort setters store the new value before they call
 * OnChange, so a handler reads the current one. SetActive, SetRootFolder, BrowseTo and
 * SetViewStyle only record their argument.
 */
#include "platform/shell/ExplorerListview.h"

// Placeholder until browsing lands: the list view exists with its settings and shows nothing.
void TVirtualTreeColumns::Assign(const QStringList& captions) {
  columns_.clear();
  for (const QString& c : captions) {
    TVirtualTreeColumn col;
    col.SetText(c);
    columns_.push_back(col);
  }
}
void TVTHeader::SetSortColumn(int c) {
  // Columns must be assigned before the sort column. With three columns, 7 becomes 2; with none,
  // any value becomes -1.
  sortColumn_ = std::clamp(c, -1, columns_.Count() - 1);
  // Called even when the value stays the same, so a handler that sets the sort column
  // unconditionally would recurse without end.
  if (OnChange) OnChange();
}
void TVTHeader::SetSortDirection(TSortDirection d) {
  sortDirection_ = d;
  if (OnChange) OnChange();
}
void TVTHeader::SetOptions(THeaderOptions o) { options_ = o; }

TVirtualExplorerListviewEx::TVirtualExplorerListviewEx(QWidget* parent, const QString& name)
    : TControl(parent, name) {}
TVirtualExplorerListviewEx::~TVirtualExplorerListviewEx() = default;
void TVirtualExplorerListviewEx::SetActive(bool value) { active_ = value; }
void TVirtualExplorerListviewEx::SetRootFolder(TRootFolder r) { rootFolder_ = r; }
void TVirtualExplorerListviewEx::BrowseTo(const TNamespace& folder) { folder_ = folder; }
void TVirtualExplorerListviewEx::BrowseToPrevLevel() {}
void TVirtualExplorerListviewEx::SetViewStyle(TViewStyleEx style) { viewStyle_ = style; }
TFileSort TVirtualExplorerListviewEx::FileSort() const { return fsFileType; }
void TVirtualExplorerListviewEx::SetFileSort(TFileSort) {}
void TVirtualExplorerListviewEx::RefreshTree(bool) {}
void TVirtualExplorerListviewEx::SortTree(int, TSortDirection, bool) {}
void TVirtualExplorerListviewEx::SyncSelectedItems(bool) {}
void TVirtualExplorerListviewEx::SyncInvalidate() {}
PVirtualNode TVirtualExplorerListviewEx::FindNode(const QString&) const { return {}; }
void TVirtualExplorerListviewEx::ClearSelection() {}
void TVirtualExplorerListviewEx::SetSelected(PVirtualNode, bool) {}
bool TVirtualExplorerListviewEx::Selected(PVirtualNode) const { return false; }
void TVirtualExplorerListviewEx::EditNode(PVirtualNode, int) {}
// The namespace argument is left untouched, so callers must test the result before using it.
bool TVirtualExplorerListviewEx::ValidateNamespace(PVirtualNode, TNamespace&) const { return false; }
