// The context menu: the pane it acts on and the marks of its radio groups.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"

TVirtualExplorerListviewEx* TMain::PaneAtPoint(int X, int Y) {
  for (size_t i = 0; i < ListViews.size(); ++i) {
    auto* panel = static_cast<TControl*>(ListViews[i]->parentWidget());
    auto* row = panel->parentWidget();
    // The panel's rectangle in screen coordinates; right and bottom edges are outside.
    const QPoint origin = row->mapToGlobal(QPoint(0, 0));
    const int left = origin.x() + panel->Left(), top = origin.y() + panel->Top();
    if (left <= X && X < left + panel->Width() && top <= Y && Y < top + panel->Height())
      return ListViews[i];
  }
  return nullptr;
}

void TMain::PopupMenuPopup(TObject*) {
  const QPoint p = PopupMenu->PopupPoint();
  CurrentListView = PaneAtPoint(p.x(), p.y());
  if (!CurrentListView) return;
  TVirtualExplorerListviewEx* L = CurrentListView;
  TMenuItem* const styles[] = {MILargeIcons, MISmallIcons, MIList, MIDetails, MIThumbnails};
  const int style = L->ViewStyle();
  if (style >= 0 && style < 5) styles[style]->SetChecked(true);
  const int size = L->Font()->Size();
  (size == 9 ? MITextSizeSmall : size == 11 ? MITextSizeLarge : MITextSizeMedium)->SetChecked(true);
  if (Layout >= 0 && Layout < MILayout->Count()) MILayout->Items(Layout)->SetChecked(true);
  const int column = L->Header()->SortColumn();
  if (column >= 0 && column < L->Header()->Columns()->Count()) {
    const QString caption = L->Header()->Columns()->Items(column)->Text();
    const std::pair<const char*, TMenuItem*> keys[] = {{"Name", MISortByName},
                                                       {"Type", MISortByType},
                                                       {"Size", MISortBySize},
                                                       {"Date Modified", MISortByDateModified}};
    for (const auto& [text, item] : keys) {
      if (caption == QLatin1String(text)) {
        item->SetChecked(true);
        break;
      }
    }
  }
  (L->Header()->SortDirection() == sdAscending ? MISortAscending : MISortDescending)
      ->SetChecked(true);
}
