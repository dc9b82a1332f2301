// The pane list view as a drop target: files dragged from a pane or from
// another program are copied, moved or linked into the folder item under
// the pointer, else into the pane's folder, on the program's file-operation
// queue. And the items cut to the clipboard, drawn faded.
#include <QDropEvent>
#include <QMimeData>
#include <memory>

#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/CutMarks.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/FileOpsHost.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/vcl/Application.h"

namespace {

QString ShortUrl(const QByteArray& url) {
  const QString text = QString::fromUtf8(url);
  return text.size() > 80 ? text.left(77) + QStringLiteral("…") : text;
}

}  // namespace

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

void TVirtualExplorerListviewEx::ReadDrag(const QMimeData* data) {
  drag_ = {};
  drag_.known = true;
  const QString uriList = QString::fromLatin1(kUriListMime);
  if (data && data->hasFormat(uriList)) drag_.files = FilesOfUriList(data->data(uriList));
  if (!drag_.files.paths.isEmpty()) drag_.mountPoints = ReadMountPoints();
}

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
  if (entering || !drag_.known) ReadDrag(event->mimeData());
  const DroppedFiles& files = drag_.files;
  if ((files.paths.isEmpty() && files.others.isEmpty()) || controller_->Folder().IsComputer()) {
    event->ignore();
    return {};
  }
  QModelIndex item;
  QByteArray dest = DropFolderAt(view, event->position().toPoint(), &item);
  // Over a dragged item itself: no drop there, as if the drag had not left it.
  if (files.paths.contains(dest) && item.isValid()) {
    dest.clear();
    item = QModelIndex();
  }
  Qt::DropAction action = Qt::IgnoreAction;
  if (!dest.isEmpty() && !files.paths.isEmpty())
    action = ChooseDropAction(event->modifiers(), event->possibleActions(),
                              OnSameMount(files.paths, dest, drag_.mountPoints));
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
  drag_ = {};
}

void TVirtualExplorerListviewEx::ItemViewDrop(QAbstractItemView* view, QDropEvent* event) {
  event->ignore();
  RunHandler([&] { DropFiles(view, event); });
  drag_ = {};
}

void TVirtualExplorerListviewEx::DropFiles(QAbstractItemView* view, QDropEvent* event) {
  if (!drag_.known) ReadDrag(event->mimeData());
  const DroppedFiles& files = drag_.files;
  QModelIndex item;
  const QByteArray dest = DropFolderAt(view, event->position().toPoint(), &item);
  if (dest.isEmpty() || (item.isValid() && files.paths.contains(dest))) return;
  if (files.paths.isEmpty()) {
    if (!files.others.isEmpty())
      ShowMessage(tr("Only files can be dropped here: “%1” is not a file on this computer.")
                      .arg(ShortUrl(files.others.first())),
                  true);
    return;
  }
  const Qt::DropAction action = ChooseDropAction(event->modifiers(), event->possibleActions(),
                                                 OnSameMount(files.paths, dest, drag_.mountPoints));
  const DropPlan plan = PlanDrop(files.paths, dest, action);
  if (plan.outcome == DropPlan::Refused) {
    ShowMessage(plan.message, true);
    return;
  }
  if (plan.outcome == DropPlan::Nothing) return;  // dropped where it came from
  StartDropOperation(plan, dest);
  if (!files.others.isEmpty()) {
    const qsizetype n = files.others.size();
    ShowMessage(
        n == 1 ? tr("“%1” is not a file on this computer and was left out.")
                     .arg(ShortUrl(files.others.first()))
               : tr("%1 dropped items are not files on this computer and were left out.").arg(n),
        false);
  }
  event->setDropAction(action);
  event->accept();
}

void TVirtualExplorerListviewEx::StartDropOperation(const DropPlan& plan,
                                                    const QByteArray& destDir) {
  FileOperations* operations = ProgramFileOperations();
  // What the drop's operation refused or skipped is said in this pane.
  auto connection = std::make_shared<QMetaObject::Connection>();
  auto id = std::make_shared<quint64>(0);
  *connection = connect(
      operations, &FileOperations::finished, this,
      [this, connection, id](quint64 done, const FileOpResult& result) {
        if (done != *id) return;
        disconnect(*connection);
        if (!result.refused.isEmpty()) {
          ShowMessage(result.refused, true);
        } else if (!result.errors.isEmpty()) {
          const qsizetype more = result.errors.size() - 1;
          ShowMessage(more == 0 ? result.errors.first()
                                : tr("%1 (and %2 more)").arg(result.errors.first()).arg(more),
                      true);
        }
      });
  switch (plan.kind) {
    case FileOpKind::Move:
      *id = operations->Move(plan.sources, destDir);
      break;
    case FileOpKind::Link:
      *id = operations->Link(plan.sources, destDir);
      break;
    default:
      *id = operations->Copy(plan.sources, destDir);
      break;
  }
}
