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
#include "platform/vcl/Application.h"
#include "platform/vcl/Menus.h"

namespace {

QString NameOf(const QModelIndex& index) {
  return index.siblingAtColumn(0).data(Qt::DisplayRole).toString();
}

}  // namespace

// ---- nodes and selection

PVirtualNode TVirtualExplorerListviewEx::FindNode(const QString& path) const {
  const QModelIndex i = model_->IndexOfPath(path);
  return i.isValid() ? PVirtualNode(QPersistentModelIndex(i.siblingAtColumn(0))) : PVirtualNode();
}

void TVirtualExplorerListviewEx::ClearSelection() {
  selection_->clearSelection();
}

void TVirtualExplorerListviewEx::SetSelected(PVirtualNode node, bool value) {
  if (!node) return;
  selection_->select(node.Index(),
                     (value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                         QItemSelectionModel::Rows);
}

bool TVirtualExplorerListviewEx::Selected(PVirtualNode node) const {
  return node && selection_->isSelected(node.Index());
}

QList<PVirtualNode> TVirtualExplorerListviewEx::SelectedNodes() const {
  QList<PVirtualNode> nodes;
  for (const QModelIndex& i : selection_->selectedRows(0))
    nodes.append(PVirtualNode(QPersistentModelIndex(i)));
  return nodes;
}

PVirtualNode TVirtualExplorerListviewEx::FocusedNode() const {
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? PVirtualNode(QPersistentModelIndex(current.siblingAtColumn(0)))
                           : PVirtualNode();
}

void TVirtualExplorerListviewEx::SetFocusedNode(PVirtualNode node) {
  if (!node) return;
  selection_->setCurrentIndex(node.Index(), QItemSelectionModel::NoUpdate);
  CurrentView()->scrollTo(node.Index());
}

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
  if (!node || !treeOptions_.MiscOptions().Contains(toEditable)) return;
  const QModelIndex index = node.Index().sibling(node.Index().row(), 0);
  if (!(model_->flags(index) & Qt::ItemIsEditable)) {
    ShowMessage(tr("“%1” cannot be renamed.").arg(NameOf(index)), false);
    return;
  }
  selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  CurrentView()->scrollTo(index);
  // A second request for the same item keeps the open editor.
  if (!StartEdit(index)) return;
  edited_ = QPersistentModelIndex(index);
  editedName_ = VisibleName(NameOf(index));
  // The view selects the whole name on opening the editor; the name without
  // its extension is what a user means to change.
  if (auto* editor = qobject_cast<QLineEdit*>(CurrentView()->indexWidget(index)))
    TItemDelegate::SelectBaseName(editor, index.data(FolderModel::IsFolderRole).toBool());
}

bool TVirtualExplorerListviewEx::StartEdit(const QModelIndex& index) {
  return viewStyle_ == vsxReport ? details_->StartEdit(index) : mirror_->StartEdit(index);
}

// ---- opening

void TVirtualExplorerListviewEx::OpenNode(PVirtualNode node) {
  if (node) commands_->Open(node.Index());
}

// ---- keys and type-ahead

bool TVirtualExplorerListviewEx::ItemViewKey(QAbstractItemView*, QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  bool used = true;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
    RunHandler([this] { commands_->OpenSelection(); });
  } else if ((key == Qt::Key_Backspace && mods == Qt::NoModifier) ||
             (key == Qt::Key_Up && mods == Qt::AltModifier)) {
    RunHandler([this] { BrowseToPrevLevel(); });
  } else if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::AltModifier) {
    RunHandler([this, key] { key == Qt::Key_Left ? GoBack() : GoForward(); });
  } else if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
    RunHandler([this] { EditNode(FocusedNode(), -1); });
  } else if (key == Qt::Key_F5 && mods == Qt::NoModifier) {
    RunHandler([this] { RefreshTree(false); });
  } else if (key == Qt::Key_C && mods == Qt::ControlModifier) {
    RunHandler([this] { commands_->CopyToClipboard(false); });
  } else if (key == Qt::Key_X && mods == Qt::ControlModifier) {
    RunHandler([this] { commands_->CopyToClipboard(true); });
  } else if (key == Qt::Key_V && mods == Qt::ControlModifier) {
    RunHandler([this] { commands_->Paste(); });
  } else if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
    RunHandler([this] { commands_->Trash(); });
  } else if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) {
    RunHandler([this] { commands_->Delete(); });
  } else if (key == Qt::Key_Z && mods == Qt::ControlModifier) {
    RunHandler([this] { commands_->Undo(); });
  } else if ((key == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
             (key == Qt::Key_Y && mods == Qt::ControlModifier)) {
    RunHandler([this] { commands_->Redo(); });
  } else if (key == Qt::Key_A && mods == Qt::ControlModifier) {
    // Every style alike, also the icon styles whose view would differ.
    if (treeOptions_.SelectionOptions().Contains(toMultiSelect)) CurrentView()->selectAll();
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::AltModifier) {
    RunHandler([this] { ShowProperties(); });
  } else if (key == Qt::Key_L && mods == Qt::ControlModifier && combo_) {
    combo_->FocusAddress();
  } else if (key == Qt::Key_Escape && mods == Qt::NoModifier && !MessageText().isEmpty()) {
    ClearMessage();
  } else if (key == Qt::Key_F2 && mods == Qt::ShiftModifier) {
    RunHandler([this] { ShowBatchRename(); });
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
             mods == (Qt::AltModifier | Qt::ShiftModifier)) {
    RunHandler([this] { commands_->CalculateSizes(); });
  } else if (key == Qt::Key_Escape && mods == Qt::NoModifier &&
             commands_->Sizes()->IsCalculating()) {
    commands_->Sizes()->Cancel();
  } else if (key == Qt::Key_F4 && mods == Qt::ShiftModifier) {
    RunHandler([this] { commands_->OpenTerminal(); });
  } else {
    used = false;
  }
  if (used) event->accept();
  return used;
}

void TVirtualExplorerListviewEx::ItemViewSearch(QAbstractItemView*, const QString& typed) {
  if (typed.isEmpty() || !typed.front().isPrint()) return;
  RunHandler([&] {
    const int row = FindTypeAhead(typeAhead_.Feed(typed));
    if (row >= 0) JumpTo(model_->index(row, 0));
  });
}

int TVirtualExplorerListviewEx::FindTypeAhead(const QString& searchText) const {
  const QModelIndex current = selection_->currentIndex();
  const TTypeAhead::Plan plan =
      TTypeAhead::PlanSearch(searchText, current.isValid() ? current.row() : -1);
  auto* self = const_cast<TVirtualExplorerListviewEx*>(this);  // the event's Sender
  return TTypeAhead::FindRow(plan, model_->rowCount(), [&](int row) {
    const QModelIndex index = model_->index(row, 0);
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
  if (!data) return;
  auto* drag = new QDrag(view);
  drag->setMimeData(data);
  // The picture: the focused item's icon, with the number of items when
  // there are several, within the drag image size.
  const QModelIndex current = selection_->currentIndex();
  const QModelIndex shown =
      current.isValid() && selection_->isSelected(current) ? current : rows.first();
  const int side = std::min({48, dragWidth_, dragHeight_});
  QPixmap pixmap =
      shown.siblingAtColumn(0).data(Qt::DecorationRole).value<QIcon>().pixmap(side, side);
  if (rows.size() > 1 && !pixmap.isNull()) {
    QPainter p(&pixmap);
    const QString count = QString::number(rows.size());
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QRect badge = p.fontMetrics().boundingRect(count).adjusted(-3, -1, 3, 1);
    const QRect at(pixmap.width() / pixmap.devicePixelRatio() - badge.width(), 0, badge.width(),
                   badge.height());
    p.setBrush(palette().highlight());
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(at, 4, 4);
    p.setPen(palette().highlightedText().color());
    p.drawText(at, Qt::AlignCenter, count);
  }
  if (!pixmap.isNull()) drag->setPixmap(pixmap);
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}
