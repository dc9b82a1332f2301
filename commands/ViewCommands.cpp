// The context menu's view, sort, paste, refresh and text size commands.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"

void TMain::MILargeIconsClick(TObject*) {
  CurrentListView->SetViewStyle(vsxIcon);
}
void TMain::MISmallIconsClick(TObject*) {
  CurrentListView->SetViewStyle(vsxSmallIcon);
}
void TMain::MIListClick(TObject*) {
  CurrentListView->SetViewStyle(vsxList);
}
void TMain::MIDetailsClick(TObject*) {
  CurrentListView->SetViewStyle(vsxReport);
}
void TMain::MIThumbnailsClick(TObject*) {
  CurrentListView->SetViewStyle(vsxThumbs);
}

// The name, size and date commands differ only in the caption they pass on; the direction already
// set in the header stays in force.
void TMain::MISortByNameClick(TObject*) {
  SortByColumnCaption(CurrentListView, QStringLiteral("Name"));
}

void TMain::MISortByTypeClick(TObject*) {
  // Set first, because SortByColumnCaption sorts at once when it finds the column.
  CurrentListView->SetFileSort(fsFileExtension);
  SortByColumnCaption(CurrentListView, QStringLiteral("Type"));
}

void TMain::MISortBySizeClick(TObject*) {
  SortByColumnCaption(CurrentListView, QStringLiteral("Size"));
}

void TMain::MISortByDateModifiedClick(TObject*) {
  SortByColumnCaption(CurrentListView, QStringLiteral("Date Modified"));
}

void TMain::MISortAscendingClick(TObject*) {
  // Only the direction changes: ResortListView takes the column from the header as it stands.
  CurrentListView->Header()->SetSortDirection(sdAscending);
  ResortListView(CurrentListView);
}

void TMain::MISortDescendingClick(TObject*) {
  CurrentListView->Header()->SetSortDirection(sdDescending);
  ResortListView(CurrentListView);
}

void TMain::MIPasteClick(TObject*) {
  CurrentListView->Commands()->Paste();
}

void TMain::PasteShortcut1Click(TObject*) {
  CurrentListView->Commands()->PasteLinks();
}

void TMain::MIRefreshClick(TObject*) {
  TVTHeader* header = CurrentListView->Header();
  // Column and direction are read before the refresh and written back after it, so the final sort
  // uses the user's order whatever the refresh does to the header.
  const int column = header->SortColumn();
  const TSortDirection direction = header->SortDirection();
  CurrentListView->RefreshTree(false);
  header->SetSortColumn(column);
  header->SetSortDirection(direction);
  ResortListView(CurrentListView);
}

void TMain::SetTextSize(int points) {
  for (size_t i = 0; i < ListViews.size(); ++i) {
    ListViews[i]->Font()->SetSize(points);
    // Each list view needs its entry in ComboOfListView, as the result is used unchecked.
    ComboOfListView[ListViews[i]]->Font()->SetSize(points);
  }
}

void TMain::MITextSizeSmallClick(TObject*) {
  SetTextSize(9);
}
void TMain::MITextSizeMediumClick(TObject*) {
  SetTextSize(10);
}
void TMain::MITextSizeLargeClick(TObject*) {
  SetTextSize(11);
}

// Sorts by what the header holds, so callers set the column or direction there first.
void TMain::ResortListView(TVirtualExplorerListviewEx* L) {
  L->SortTree(L->Header()->SortColumn(), L->Header()->SortDirection(), false);
  if (L->ViewStyle() != vsxReport) {
    L->SyncSelectedItems(true);
    L->SyncInvalidate();
  }
}

// Picks the first column with this caption: with Name, Size, Type, "Size" gives index 1. Without a
// match, neither the header nor the order changes.
void TMain::SortByColumnCaption(TVirtualExplorerListviewEx* L, QString Caption) {
  TVirtualTreeColumns* columns = L->Header()->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    // Exact comparison: the same UTF-16 code units, case counting, no trimming.
    if (columns->Items(i)->Text() == Caption) {
      L->Header()->SetSortColumn(i);
      ResortListView(L);
      return;
    }
  }
}
