// The pane list view's styles and looks: which view shows the items, icon and
// item sizes per style, fonts, the tree options' effects, hints.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>

#include "platform/shell/core/VisibleName.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/PaneStatusLine.h"

namespace {

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 48;
constexpr int kThumbIcon = 96;

}  // namespace

QAbstractItemView* TVirtualExplorerListviewEx::CurrentView() const {
  if (viewStyle_ == vsxReport) return details_;
  return mirror_;
}

TDetailsView* TVirtualExplorerListviewEx::DetailsView() const {
  return details_;
}
QListView* TVirtualExplorerListviewEx::MirrorView() const {
  return mirror_;
}

void TVirtualExplorerListviewEx::SetViewStyle(TViewStyleEx style) {
  if (style == viewStyle_) return;
  viewStyle_ = style;
  ApplyViewStyle();
}

void TVirtualExplorerListviewEx::ApplyViewStyle() {
  QWidget* shown = stack_->currentWidget();
  const bool hadFocus = shown && shown->hasFocus();
  // One repaint for the whole switch, not one per property.
  setUpdatesEnabled(false);
  if (viewStyle_ != vsxReport) {
    const bool icons = viewStyle_ == vsxIcon || viewStyle_ == vsxThumbs;
    // setViewMode resets flow, wrapping and movement: set them afterwards.
    mirror_->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    mirror_->setMovement(QListView::Static);
    mirror_->setFlow(viewStyle_ == vsxList ? QListView::TopToBottom : QListView::LeftToRight);
    mirror_->setWrapping(true);
    mirror_->setWordWrap(icons);
    mirror_->setTextElideMode(icons ? Qt::ElideRight : Qt::ElideMiddle);
    mirror_->setResizeMode(QListView::Adjust);
    mirror_->setSpacing(0);
    mirror_->setSelectionRectVisible(true);
    ApplyDragDropOptions();  // setViewMode and setMovement switch dragging off
  }
  QAbstractItemView* view = CurrentView();
  stack_->setCurrentWidget(view);
  setFocusProxy(view);
  UpdateMetrics();
  if (hadFocus) view->setFocus();
  const QModelIndex current = selection_->currentIndex();
  if (current.isValid()) view->scrollTo(current);
  setUpdatesEnabled(true);
}

int TVirtualExplorerListviewEx::ListColumnWidth() const {
  // The widest names set the width of the list style's columns. Making a
  // text of every name of a large folder costs tens of milliseconds; the
  // longest ones by their bytes are measured, which finds the widest in
  // practice.
  const QFontMetrics fm(font());
  int widest = fm.averageCharWidth() * 12;
  for (const int row : model_->LongestNameRows(40))
    widest = std::max(widest,
                      fm.horizontalAdvance(VisibleName(model_->index(row, 0).data().toString())));
  return widest + kSmallIcon + 16;
}

void TVirtualExplorerListviewEx::WidenForRows(int first, int last) {
  if (viewStyle_ != vsxList && viewStyle_ != vsxSmallIcon) return;
  // Measures only the new rows; a wider one lays the columns out again.
  if (last - first > 200) {
    UpdateMetrics(false);
    return;
  }
  const QFontMetrics fm(font());
  int widest = 0;
  for (int row = first; row <= last; ++row)
    widest = std::max(widest,
                      fm.horizontalAdvance(VisibleName(model_->index(row, 0).data().toString())));
  if (widest + kSmallIcon + 16 > mirror_->gridSize().width()) UpdateMetrics(false);
}

void TVirtualExplorerListviewEx::UpdateMetrics(bool layoutNow) {
  const QFontMetrics fm(font());
  const int textHeight = fm.height();
  const int rowHeight = std::max({defaultNodeHeight_, textHeight + 2, kSmallIcon + 1});
  detailsDelegate_->SetRowHeight(rowHeight);
  details_->SetRowHeight(rowHeight);
  details_->setIconSize(QSize(kSmallIcon, kSmallIcon));
  if (details_->isVisible() || viewStyle_ == vsxReport) {
    if (layoutNow)
      details_->doItemsLayout();
    else
      details_->ScheduleLayout();
  }
  if (viewStyle_ == vsxReport) return;

  const int lines = 2 * fm.lineSpacing();
  QSize grid, item;
  int icon = kSmallIcon;
  switch (viewStyle_) {
    case vsxIcon:
      icon = kLargeIcon;
      grid = QSize(std::max(100, fm.averageCharWidth() * 14), icon + lines + 14);
      item = grid - QSize(6, 6);
      break;
    case vsxThumbs:
      icon = kThumbIcon;
      grid = QSize(std::max(128, fm.averageCharWidth() * 16), icon + lines + 16);
      item = grid - QSize(8, 8);
      break;
    case vsxSmallIcon: {
      // Items flow in rows; each as wide as a name of usual length.
      const int w = std::clamp(ListColumnWidth(), fm.averageCharWidth() * 18, 260);
      grid = QSize(w, std::max(textHeight, kSmallIcon) + 4);
      item = grid - QSize(4, 0);
      break;
    }
    case vsxList:
    default: {
      // Columns top to bottom, as wide as the widest name, within the pane.
      const int most = std::max(160, mirror_->viewport()->width() - 8);
      const int w = std::clamp(ListColumnWidth(), 120, std::max(120, std::min(most, 480)));
      grid = QSize(w, std::max(textHeight, kSmallIcon) + 4);
      item = grid - QSize(4, 0);
      break;
    }
  }
  mirror_->setIconSize(QSize(icon, icon));
  mirror_->setGridSize(grid);
  mirrorDelegate_->SetItemSize(item);
  if (layoutNow)
    mirror_->doItemsLayout();
  else
    mirror_->ScheduleLayout();
}

void TVirtualExplorerListviewEx::SetDefaultNodeHeight(int h) {
  defaultNodeHeight_ = h;
  UpdateMetrics();
}

void TVirtualExplorerListviewEx::FontChanged() {
  TControl::FontChanged();  // the views, the header and the message inherit it
  status_->setFont(TPaneStatusLine::SmallFont(font()));
  UpdateMetrics();
}

void TVirtualExplorerListviewEx::showEvent(QShowEvent* event) {
  TControl::showEvent(event);
  // The inner views are what has focus; give them the pane's name, unless
  // they were given one of their own.
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    if (view->accessibleName().isEmpty() || view->property("hexapaneSharedName").toBool()) {
      view->setAccessibleName(accessibleName());
      view->setAccessibleDescription(accessibleDescription());
      view->setProperty("hexapaneSharedName", true);
    }
  }
}

void TVirtualExplorerListviewEx::ApplyTreeOptions() {
  const bool multi = treeOptions_.SelectionOptions().Contains(toMultiSelect);
  const bool autoScroll = treeOptions_.AutoOptions().Contains(toAutoScroll);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
    view->setAutoScroll(autoScroll);
  }
  ApplyDragDropOptions();
  RebuildColumns();  // the size column's alignment
}

QString TVirtualExplorerListviewEx::ItemViewHint(QAbstractItemView* view,
                                                 const QModelIndex& index) {
  if (!showHint_) return {};
  const bool detailed = view == details_ ? treeOptions_.VETShellOptions().Contains(toShellHints)
                                         : thumbsOptions_.DetailedHints();
  if (detailed) {
    const QString hint = index.siblingAtColumn(0).data(FolderModel::HintRole).toString();
    if (!hint.isEmpty()) {
      // The hint's lines stay lines; only the name in it shows its escapes.
      const QString name = index.siblingAtColumn(0).data(Qt::DisplayRole).toString();
      return name.isEmpty() ? hint : QString(hint).replace(name, VisibleName(name));
    }
  }
  return VisibleName(index.data(Qt::DisplayRole).toString());
}

void TVirtualExplorerListviewEx::SyncSelectedItems(bool updateFocus) {
  const QModelIndex current = selection_->currentIndex();
  if (updateFocus && current.isValid()) CurrentView()->scrollTo(current);
}

void TVirtualExplorerListviewEx::SyncInvalidate() {
  CurrentView()->viewport()->update();
}
