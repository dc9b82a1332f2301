// The pane list view's items: finding and selecting nodes, renaming in
// place, opening, type-ahead, keys, context menus and dragging. The item
// menu itself is in ListviewItemMenu.cpp.
#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>

#include "platform/shell/core/VisibleName.h"
#include "platform/shell/model/FolderSizes.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/ListviewKeys.h"
#include "platform/shell/view/PaneFilterBar.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Menus.h"

namespace {

// Takes an index of any column and reads the name from column 0.
QString NameOf(const QModelIndex& index) {
  return index.siblingAtColumn(0).data(Qt::DisplayRole).toString();
}

}  // namespace

// ---- nodes and selection

PVirtualNode TVirtualExplorerListviewEx::FindNode(const QString& path) const {
  // A path the model does not know gives an empty node. Nodes made here stand on column 0 and hold
  // a persistent index, so they follow their row when the model changes.
  const QModelIndex i = model_->IndexOfPath(path);
  return i.isValid() ? PVirtualNode(QPersistentModelIndex(i.siblingAtColumn(0))) : PVirtualNode();
}

void TVirtualExplorerListviewEx::ClearSelection() {
  selection_->clearSelection();
}

void TVirtualExplorerListviewEx::SetSelected(PVirtualNode node, bool value) {
  if (!node) return;
  // The Rows flag is needed: selectedRows(0) returns only rows selected in full, so a single
  // selected cell would be missed by the code that reads the selection. The focused item stays as
  // it was.
  selection_->select(node.Index(),
                     (value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                         QItemSelectionModel::Rows);
}

bool TVirtualExplorerListviewEx::Selected(PVirtualNode node) const {
  return node && selection_->isSelected(node.Index());
}

QList<PVirtualNode> TVirtualExplorerListviewEx::SelectedNodes() const {
  // The nodes come in the selection model's order, which need not be the order shown; sort by row
  // where that matters, as ShowBatchRename does.
  QList<PVirtualNode> nodes;
  for (const QModelIndex& i : selection_->selectedRows(0))
    nodes.append(PVirtualNode(QPersistentModelIndex(i)));
  return nodes;
}

PVirtualNode TVirtualExplorerListviewEx::FocusedNode() const {
  // The current item is kept apart from the selection, so the node returned need not be selected.
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? PVirtualNode(QPersistentModelIndex(current.siblingAtColumn(0)))
                           : PVirtualNode();
}

void TVirtualExplorerListviewEx::SetFocusedNode(PVirtualNode node) {
  if (!node) return;
  // NoUpdate moves the focus and leaves the selection alone, unlike JumpTo, which selects the row
  // and nothing else.
  selection_->setCurrentIndex(node.Index(), QItemSelectionModel::NoUpdate);
  CurrentView()->scrollTo(node.Index());
}

// With an empty node ns is left untouched. Otherwise it is overwritten even when the result is
// false, so use it only after true.
bool TVirtualExplorerListviewEx::ValidateNamespace(PVirtualNode node, TNamespace& ns) const {
  if (!node) return false;
  ns = model_->ItemNamespace(node.Index());
  return ns.IsValid();
}

void TVirtualExplorerListviewEx::JumpTo(const QModelIndex& index) {
  selection_->setCurrentIndex(index,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  CurrentView()->scrollTo(index);
}

// ---- rename

void TVirtualExplorerListviewEx::EditNode(PVirtualNode node, int) {
  // F2 with no focused item arrives here as an empty node. That and editing switched off are
  // passed over silently; an item that itself cannot be renamed gets a message.
  if (!node || !treeOptions_.MiscOptions().Contains(toEditable)) return;
  const QModelIndex index = node.Index().sibling(node.Index().row(), 0);
  if (!(model_->flags(index) & Qt::ItemIsEditable)) {
    ShowMessage(tr("“%1” cannot be renamed.").arg(NameOf(index)), false);
    return;
  }
  // The focus moves to the item while the selection stays, and the item is scrolled into view
  // before the editor opens on it.
  selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  CurrentView()->scrollTo(index);
  // A second request for the same item keeps the open editor.
  if (!StartEdit(index)) return;
  // Set only once a new editor has opened. A repeated request has returned above, so it does not
  // overwrite what was stored for the editor already open.
  edited_ = QPersistentModelIndex(index);
  editedName_ = VisibleName(NameOf(index));
  // The view selects the whole name on opening the editor; the name without
  // its extension is what a user means to change.
  if (auto* editor = qobject_cast<QLineEdit*>(CurrentView()->indexWidget(index)))
    TItemDelegate::SelectBaseName(editor, index.data(FolderModel::IsFolderRole).toBool());
}

bool TVirtualExplorerListviewEx::StartEdit(const QModelIndex& index) {
  // The report style edits in details_, the other styles in mirror_. False means that no new
  // editor was opened, and EditNode stops there.
  return viewStyle_ == vsxReport ? details_->StartEdit(index) : mirror_->StartEdit(index);
}

// ---- opening

void TVirtualExplorerListviewEx::OpenNode(PVirtualNode node) {
  // Opens this node whatever is selected, unlike the Open key, which opens the selection.
  if (node) commands_->Open(node.Index());
}

// ---- keys and type-ahead

bool TVirtualExplorerListviewEx::ItemViewKey(QAbstractItemView*, QKeyEvent* event) {
  // The keys are those of the one table (ListviewKeys.h) that the keys
  // window lists too, as the user's keymap has them.
  TListCommand command;
  // False leaves the event to the caller. The command has no value until this call has set it, so
  // it must not be read before.
  if (!ListCommandOfKey(event, &command)) return false;
  using C = TListCommand;
  switch (command) {
    case C::Open:
      RunHandler([this] { commands_->OpenSelection(); });
      break;
    case C::Up:
      RunHandler([this] { BrowseToPrevLevel(); });
      break;
    case C::Back:
      RunHandler([this] { GoBack(); });
      break;
    case C::Forward:
      RunHandler([this] { GoForward(); });
      break;
    case C::Rename:
      // Renames the focused item, which may lie outside the selection; Shift+F2 is the one that
      // takes the selection.
      RunHandler([this] { EditNode(FocusedNode(), -1); });
      break;
    case C::Refresh:
      RunHandler([this] { RefreshTree(false); });
      break;
    case C::Copy:
      RunHandler([this] { commands_->CopyToClipboard(false); });
      break;
    case C::Cut:
      RunHandler([this] { commands_->CopyToClipboard(true); });
      break;
    case C::Paste:
      RunHandler([this] { commands_->Paste(); });
      break;
    case C::Trash:
      RunHandler([this] { commands_->Trash(); });
      break;
    case C::Delete:
      RunHandler([this] { commands_->Delete(); });
      break;
    case C::Undo:
      RunHandler([this] { commands_->Undo(); });
      break;
    case C::Redo:
      RunHandler([this] { commands_->Redo(); });
      break;
    case C::SelectAll:
      // Every style alike, also the icon styles whose view would differ.
      if (treeOptions_.SelectionOptions().Contains(toMultiSelect)) CurrentView()->selectAll();
      break;
    case C::Properties:
      RunHandler([this] { ShowProperties(); });
      break;
    // One press does one step. With a message shown and a filter set, the first Esc clears the
    // message and the second closes the filter. When StopLoading returns false the next step gets
    // its turn, and with nothing left to do the key is returned as not handled.
    case C::ClearMessage:
      // Esc stops a location's listing that hangs, else closes the message,
      // then stops sizes being calculated, then clears the filter.
      if (controller_->Folder().IsLocation() && controller_->StopLoading())
        break;
      else if (!MessageText().isEmpty())
        ClearMessage();
      else if (commands_->Sizes()->IsCalculating())
        commands_->Sizes()->Cancel();
      else if (!filter_->Text().isEmpty() || filterBar_->isVisible())
        CloseFilter();
      else
        return false;
      break;
    case C::RenameSeveral:
      RunHandler([this] { ShowBatchRename(); });
      break;
    case C::CalculateSizes:
      RunHandler([this] { commands_->CalculateSizes(); });
      break;
    case C::Terminal:
      RunHandler([this] { commands_->OpenTerminal(); });
      break;
    case C::NewFolder:
      RunHandler([this] { NewFolder(); });
      break;
    case C::OpenWithEditor:
      RunHandler([this] { commands_->OpenSelectionWithEditor(); });
      break;
    case C::Filter:
      ShowFilter();
      break;
    case C::Search:
      ShowSearch();
      break;
  }
  // Reached by each command that was carried out; only Esc with nothing to do has returned before.
  event->accept();
  return true;
}

void TVirtualExplorerListviewEx::ItemViewSearch(QAbstractItemView*, const QString& typed) {
  // Keys such as Tab bring a control character as their text, which must not get into the search
  // text.
  if (typed.isEmpty() || !typed.front().isPrint()) return;
  RunHandler([&] {
    // Feed takes the new characters and returns the text to look for. If no row matches, focus and
    // selection stay where they are.
    const int row = FindTypeAhead(typeAhead_.Feed(typed));
    if (row >= 0) JumpTo(model_->index(row, 0));
  });
}

int TVirtualExplorerListviewEx::FindTypeAhead(const QString& searchText) const {
  const QModelIndex current = selection_->currentIndex();
  // The plan depends on the current row, with -1 when there is none, and settles both where the
  // search goes and the text compared.
  const TTypeAhead::Plan plan =
      TTypeAhead::PlanSearch(searchText, current.isValid() ? current.row() : -1);
  auto* self = const_cast<TVirtualExplorerListviewEx*>(this);  // the event's Sender
  return TTypeAhead::FindRow(plan, model_->rowCount(), [&](int row) {
    const QModelIndex index = model_->index(row, 0);
    // A handler decides in place of the name comparison, and 0 means a match, as when comparing
    // strings. The result starts at 0, so a handler that does not set it accepts the first row
    // tried.
    if (OnIncrementalSearch) {
      int result = 0;
      OnIncrementalSearch(self, PVirtualNode(QPersistentModelIndex(index)), plan.text, result);
      return result == 0;
    }
    return TTypeAhead::NameMatches(index.data(Qt::DisplayRole).toString(), plan.text);
  });
}

// ---- context menus

void TVirtualExplorerListviewEx::ItemViewContextMenu(QAbstractItemView*, const QModelIndex& hit,
                                                     const QPoint& globalPos) {
  // The item menu needs both a hit and the option toContextMenus. A click on empty space, or on an
  // item with the option off, gets the pane's own popup menu if one is set.
  if (hit.isValid() && treeOptions_.VETShellOptions().Contains(toContextMenus)) {
    ItemMenu(hit, globalPos);
    return;
  }
  if (popupMenu_) popupMenu_->Popup(globalPos.x(), globalPos.y());
}

// ---- dragging

void TVirtualExplorerListviewEx::ItemViewStartDrag(QAbstractItemView* view) {
  const QModelIndexList rows = selection_->selectedRows(0);
  if (rows.isEmpty()) return;
  QMimeData* data = model_->mimeData(rows);
  // A model may return null when it has nothing to drag; then no drag starts.
  if (!data) return;
  auto* drag = new QDrag(view);
  // The drag takes ownership of the data.
  drag->setMimeData(data);
  // The picture: the focused item's icon, with the number of items when
  // there are several, within the drag image size.
  const QModelIndex current = selection_->currentIndex();
  // The focused item may be unselected and so not part of the drag; then the first selected row
  // lends its icon. There is one, as an empty selection has returned above.
  const QModelIndex shown =
      current.isValid() && selection_->isSelected(current) ? current : rows.first();
  // At most 48, less if the drag image is smaller: 96 by 64 gives 48, 32 by 64 gives 32.
  const int side = std::min({48, dragWidth_, dragHeight_});
  QPixmap pixmap =
      shown.siblingAtColumn(0).data(Qt::DecorationRole).value<QIcon>().pixmap(side, side);
  if (rows.size() > 1 && !pixmap.isNull()) {
    // The painter ends with this block, before the pixmap is handed to the drag.
    QPainter p(&pixmap);
    const QString count = QString::number(rows.size());
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // Room around the digits: 3 on the left and right, 1 above and below. Only the width and
    // height are used, since the rectangle starts at the text's baseline.
    const QRect badge = p.fontMetrics().boundingRect(count).adjusted(-3, -1, 3, 1);
    // Puts the badge in the top right corner. The pixmap's width is in device pixels but the
    // painter counts in logical ones: 96 pixels at a ratio of 2 are 48, so a badge 14 wide starts
    // at 34.
    const QRect at(pixmap.width() / pixmap.devicePixelRatio() - badge.width(), 0, badge.width(),
                   badge.height());
    p.setBrush(palette().highlight());
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(at, 4, 4);
    p.setPen(palette().highlightedText().color());
    p.drawText(at, Qt::AlignCenter, count);
  }
  if (!pixmap.isNull()) drag->setPixmap(pixmap);
  // Blocks until the drop or its cancelling. The target may copy, move or link, and copy is
  // proposed by default.
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}
