// What the pane's views tell assistive technology (screen readers) about a
// changed selection. Qt's views list every selected cell to name the first
// one; with a whole folder selected that list alone keeps the GUI thread
// busy for a long while, and a screen reader hearing of each row of a bulk
// change would read them all. So: one row added or removed is named as Qt
// names it, anything larger is one "the selection changed within" notice,
// after which the reader asks for what it wants to say.
#include <QAbstractItemView>
#include <QAccessible>
#include <QHeaderView>
#include <QTableView>

#include "platform/shell/view/ListviewViews.h"

namespace {

// The accessible child of the cell, as Qt's table interface numbers them:
// in a table view, cells by row and column after the header row and the
// row header column; in a list, by row.
int AccessibleChild(const QAbstractItemView* view, const QModelIndex& index) {
  const int columns = index.model()->columnCount(index.parent());
  if (qobject_cast<const QTableView*>(view))
    return (index.row() + 1) * (columns + 1) + index.column() + 1;
  return index.row();
}

// Whether the ranges hold exactly one row.
bool OneRow(const QItemSelection& ranges) {
  return ranges.size() == 1 && ranges.first().height() == 1;
}

}  // namespace

void itemviews::AnnounceSelection(QAbstractItemView* view, const QItemSelection& selected,
                                  const QItemSelection& deselected) {
  if (selected.isEmpty() && deselected.isEmpty()) return;
  if ((selected.isEmpty() || OneRow(selected)) && (deselected.isEmpty() || OneRow(deselected))) {
    for (const auto& [ranges, kind] : {std::pair{&selected, QAccessible::SelectionAdd},
                                       std::pair{&deselected, QAccessible::SelectionRemove}}) {
      if (ranges->isEmpty()) continue;
      QAccessibleEvent event(view, kind);
      event.setChild(AccessibleChild(view, ranges->first().topLeft()));
      QAccessible::updateAccessibility(&event);
    }
    return;
  }
  QAccessibleEvent event(view, QAccessible::SelectionWithin);
  QAccessible::updateAccessibility(&event);
}
