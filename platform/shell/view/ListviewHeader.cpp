// The pane list view's header and sorting: the columns follow the model's
// captions; SortColumn and SortDirection record the sort (in the pane
// controller, which owns it) and draw its glyph; SortTree sorts; a header
// click does all three.
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/vcl/Application.h"

void TVirtualTreeColumns::Assign(const QStringList& captions) {
  columns_.clear();
  for (const QString& c : captions) {
    TVirtualTreeColumn col;
    col.SetText(c);
    columns_.push_back(col);
  }
}

int TVTHeader::SortColumn() const {
  return owner_->SortColumn();
}

void TVTHeader::SetSortColumn(int c) {
  // Before the first folder has columns any column may be recorded.
  owner_->SetSortColumn(columns_.Count() > 0 ? std::clamp(c, -1, columns_.Count() - 1) : c);
}

TSortDirection TVTHeader::SortDirection() const {
  return owner_->SortDirection();
}

void TVTHeader::SetSortDirection(TSortDirection d) {
  owner_->SetSortDirection(d);
}

void TVTHeader::SetOptions(THeaderOptions o) {
  options_ = o;
  if (OnChange) OnChange();
}

namespace {

// A first width for a column the user has not sized yet, in average
// characters of the pane's font.
int DefaultColumnWidth(const QString& caption, const QFontMetrics& fm) {
  const int ch = fm.averageCharWidth();
  if (caption == QLatin1String("Name")) return 26 * ch;
  if (caption.contains(QLatin1String("Size")) || caption.contains(QLatin1String("Space")))
    return 11 * ch;
  if (caption.contains(QLatin1String("Date"))) return 19 * ch;
  return 16 * ch;
}

}  // namespace

void TVirtualExplorerListviewEx::RebuildColumns() {
  const QStringList captions = model_->ColumnCaptions();
  TVirtualTreeColumns* columns = header_.Columns();
  QStringList shown;
  for (int i = 0; i < columns->Count(); ++i) shown.append(columns->Items(i)->Text());
  if (shown != captions) {
    columns->Assign(captions);
    const QFontMetrics fm(font());
    for (int i = 0; i < columns->Count(); ++i)
      columns->Items(i)->SetWidth(
          columnWidths_.value(captions[i], DefaultColumnWidth(captions[i], fm)));
  }
  QSet<int> right;
  if (treeOptions_.VETShellOptions().Contains(toRightAlignSizeColumn))
    for (int i = 0; i < captions.size(); ++i)
      // The model right-aligns the header of the columns that hold sizes.
      if (model_->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight)
        right.insert(i);
  detailsDelegate_->SetRightAlignedColumns(right);
  // The sort column stays within the columns there are (Computer has as
  // many as a folder today, but need not).
  if (columns->Count() > 0 && header_.SortColumn() >= columns->Count()) {
    header_.SetSortColumn(columns->Count() - 1);
    controller_->SortTree(header_.SortColumn(), header_.SortDirection());
  }
  ApplyHeaderState();
  details_->viewport()->update();
}

void TVirtualExplorerListviewEx::ApplyHeaderState() {
  if (syncingHeader_) return;
  syncingHeader_ = true;
  QHeaderView* h = details_->header();
  const THeaderOptions o = header_.Options();
  h->setVisible(o.Contains(hoVisible));
  h->setSectionsMovable(o.Contains(hoDrag));
  h->setSectionResizeMode(o.Contains(hoColumnResize) ? QHeaderView::Interactive
                                                     : QHeaderView::Fixed);
  // The tree view fits a column to its content on a double-click of the
  // divider; without the option the divider does nothing on a double-click.
  disconnect(h, &QHeaderView::sectionHandleDoubleClicked, details_, nullptr);
  if (o.Contains(hoDblClickResize))
    connect(h, &QHeaderView::sectionHandleDoubleClicked, details_,
            &QTableView::resizeColumnToContents);
  h->setSortIndicatorShown(o.Contains(hoShowSortGlyphs));
  h->setSortIndicator(header_.SortColumn(), header_.SortDirection() == sdAscending
                                                ? Qt::AscendingOrder
                                                : Qt::DescendingOrder);
  const TVirtualTreeColumns* columns = header_.Columns();
  for (int i = 0; i < std::min(columns->Count(), h->count()); ++i)
    if (h->sectionSize(i) != columns->Items(i)->Width())
      h->resizeSection(i, columns->Items(i)->Width());
  syncingHeader_ = false;
}

void TVirtualExplorerListviewEx::RememberColumnWidth(int section, int newSize) {
  if (syncingHeader_ || newSize <= 0) return;
  TVirtualTreeColumns* columns = header_.Columns();
  if (section < 0 || section >= columns->Count()) return;
  columns->Items(section)->SetWidth(newSize);
  columnWidths_.insert(columns->Items(section)->Text(), newSize);
}

void TVirtualExplorerListviewEx::HeaderClicked(int section) {
  RunHandler([&] {
    const bool again = section == header_.SortColumn();
    const TSortDirection direction =
        again && header_.SortDirection() == sdAscending ? sdDescending : sdAscending;
    header_.SetSortColumn(section);
    header_.SetSortDirection(direction);
    SortTree(header_.SortColumn(), direction, false);
  });
}

void TVirtualExplorerListviewEx::HeaderMenu(const QPoint& pos) {
  // Without the column menu option a right-click on the header does nothing.
  if (!treeOptions_.VETShellOptions().Contains(toShellColumnMenu)) return;
  QHeaderView* h = details_->header();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ColumnMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const TVirtualTreeColumns* columns = header_.Columns();
  const int count = std::min({columns->Count(), h->count(), columnMenuItemCount_});
  for (int i = 0; i < count; ++i) {
    QAction* a = menu->addAction(columns->Items(i)->Text());
    a->setCheckable(true);
    a->setChecked(!h->isSectionHidden(i));
    a->setEnabled(i != TFolderColumn::Name);  // the names always show
    connect(a, &QAction::toggled, h, [h, i](bool on) { h->setSectionHidden(i, !on); });
  }
  menu->popup(h->mapToGlobal(pos));
}

void TVirtualExplorerListviewEx::SortTree(int column, TSortDirection direction, bool) {
  controller_->SortTree(column, direction);
}

TFileSort TVirtualExplorerListviewEx::FileSort() const {
  return model_->FileSort();
}

void TVirtualExplorerListviewEx::SetFileSort(TFileSort f) {
  model_->SetFileSort(f);
}
