// The pane list view as a drop target: files dragged from a pane or from
// another program go into the folder item under the pointer, else into the
// pane's folder; the pane's commands copy, move or link them. And the items
// cut to the clipboard, drawn faded.
#include <QDropEvent>

#include "platform/shell/view/CutMarks.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/vcl/Application.h"

void TVirtualExplorerListviewEx::ApplyDragDropOptions() {
  const bool drag = treeOptions_.VETShellOptions().Contains(toDragDrop);
  const bool drop = treeOptions_.MiscOptions().Contains(toAcceptOLEDrop);
  const auto mode = drag && drop ? QAbstractItemView::DragDrop
                    : drag       ? QAbstractItemView::DragOnly
                    : drop       ? QAbstractItemView::DropOnly
                                 : QAbstractItemView::NoDragDrop;
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(mirror_)}) {
    view->setDragDropMode(mode);
    view->viewport()->setAcceptDrops(drop);
    view->setDropIndicatorShown(false);  // the folder item is highlighted instead
  }

  // Cut items are drawn blended: both options ask for it.
  const bool marks = treeOptions_.VETImageOptions().Contains(toMarkCutAndCopy) &&
                     treeOptions_.PaintOptions().Contains(toUseBlendedImages);
  if (marks == bool(cutMarks_)) return;
  std::function<bool(const QModelIndex&)> isCut;
  if (marks) {
    cutMarks_ = connect(&TCutMarks::Instance(), &TCutMarks::changed, this,
                        &TVirtualExplorerListviewEx::CutMarksChanged);
    isCut = [this](const QModelIndex& index) {
      const TCutMarks& cut = TCutMarks::Instance();
      return !cut.IsEmpty() && cut.Contains(model_->RawDirectory(), model_->ItemRawName(index));
    };
  } else {
    disconnect(cutMarks_);
    cutMarks_ = {};
  }
  detailsDelegate_->IsCut = isCut;
  mirrorDelegate_->IsCut = isCut;
  CurrentView()->viewport()->update();
}

void TVirtualExplorerListviewEx::CutMarksChanged(const QSet<QByteArray>& folders) {
  // Only the rows on screen are painted again, and only in a pane showing
  // a folder whose marks changed.
  if (folders.contains(model_->RawDirectory())) CurrentView()->viewport()->update();
}

// ---- drops

QByteArray TVirtualExplorerListviewEx::DropFolderAt(QAbstractItemView* view, const QPoint& pos,
                                                    QModelIndex* item) const {
  *item = QModelIndex();
  const TNamespace& folder = controller_->Folder();
  // Computer lists volumes, not files: nothing can be put there.
  if (!folder.IsValid() || folder.IsComputer()) return {};
  const QModelIndex hit = view->indexAt(pos);
  // Files go into a folder item under the pointer; over any other item
  // they go into the pane's folder, as in other file managers.
  if (hit.isValid() && itemviews::OnDrawnPart(view, hit, pos) &&
      hit.siblingAtColumn(0).data(FolderModel::IsFolderRole).toBool()) {
    const TNamespace target = model_->ItemNamespace(hit);
    if (!target.IsFileSystem()) return {};  // the Desktop's Computer item
    *item = hit.siblingAtColumn(0);
    return target.RawPath();
  }
  return model_->RawDirectory();
}

QModelIndex TVirtualExplorerListviewEx::ItemViewDragOver(QAbstractItemView* view,
                                                         QDragMoveEvent* event) {
  const bool entering = event->type() == QEvent::DragEnter;
  if (entering || !drag_) drag_ = PaneCommands::ReadDragOffer(event->mimeData());
  const DroppedFiles& files = drag_->files;
  if ((files.paths.isEmpty() && files.others.isEmpty()) || controller_->Folder().IsComputer()) {
    event->ignore();
    return {};
  }
  QModelIndex item;
  QByteArray dest = DropFolderAt(view, event->position().toPoint(), &item);
  // Over a dragged item itself: no drop there, as if the drag had not left it.
  if (item.isValid() && drag_->paths.contains(dest)) {
    dest.clear();
    item = QModelIndex();
  }
  Qt::DropAction action = Qt::IgnoreAction;
  if (!dest.isEmpty() && !files.paths.isEmpty())
    action =
        PaneCommands::DropActionFor(*drag_, dest, event->modifiers(), event->possibleActions());
  else if (!dest.isEmpty())
    action = event->proposedAction();  // taken only to say why it is refused
  if (action == Qt::IgnoreAction) {
    // Entering is accepted all the same: the pointer moves on to a place
    // that takes the drop.
    if (entering) {
      event->setDropAction(Qt::IgnoreAction);
      event->accept();
    } else {
      event->ignore();
    }
    return {};
  }
  event->setDropAction(action);
  event->accept();
  return item;
}

void TVirtualExplorerListviewEx::ItemViewDragLeave(QAbstractItemView*) {
  drag_.reset();
}

void TVirtualExplorerListviewEx::ItemViewDrop(QAbstractItemView* view, QDropEvent* event) {
  event->ignore();
  RunHandler([&] { DropFiles(view, event); });
  drag_.reset();
}

void TVirtualExplorerListviewEx::DropFiles(QAbstractItemView* view, QDropEvent* event) {
  if (!drag_) drag_ = PaneCommands::ReadDragOffer(event->mimeData());
  QModelIndex item;
  const QByteArray dest = DropFolderAt(view, event->position().toPoint(), &item);
  if (dest.isEmpty() || (item.isValid() && drag_->paths.contains(dest))) return;
  const Qt::DropAction action =
      PaneCommands::DropActionFor(*drag_, dest, event->modifiers(), event->possibleActions());
  const Qt::DropAction answer = commands_->Drop(drag_->files, dest, action);
  // An answer the source does not offer is none: it keeps what it dragged.
  if (answer == Qt::IgnoreAction || !event->possibleActions().testFlag(answer)) return;
  event->setDropAction(answer);
  event->accept();
}
