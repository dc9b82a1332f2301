// The pane list view's file operations: the clipboard (cut, copy, paste,
// copy path), links, trash, delete, undo and properties. The work runs on
// the program's one file-operation queue; this pane only says what failed.
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>

#include "platform/shell/core/Applications.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/FileOpsHost.h"
#include "platform/shell/view/PropertiesDialog.h"

namespace {

QString NameOfPath(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

// What a cut put on the clipboard, to know it is still there later.
QByteArray ClipboardFingerprint() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  return data->data(QString::fromLatin1(kGnomeCopiedFilesMime)) + '\0' +
         data->data(QString::fromLatin1(kUriListMime)) + '\0' +
         data->data(QString::fromLatin1(kKdeCutSelectionMime));
}

}  // namespace

// ---- what the operations act on

QList<QByteArray> TVirtualExplorerListviewEx::SelectedFilePaths() const {
  QList<QByteArray> paths;
  for (const QModelIndex& i : selection_->selectedRows(0)) {
    const TNamespace ns = model_->ItemNamespace(i);
    if (ns.IsFileSystem() && !ns.RawPath().isEmpty()) paths.append(ns.RawPath());
  }
  return paths;
}

bool TVirtualExplorerListviewEx::CanMoveSelection() const {
  // Items of a real folder only: Home and Computer on the Desktop and the
  // drives of Computer are places, not files to move or delete.
  const QModelIndexList rows = selection_->selectedRows(0);
  if (rows.isEmpty() || model_->RawDirectory().isEmpty()) return false;
  for (const QModelIndex& i : rows)
    if (!(model_->flags(i) & Qt::ItemIsEditable)) return false;
  return true;
}

// ---- the queue

void TVirtualExplorerListviewEx::Track(quint64 id, bool cutPaste) {
  FileOperations* ops = ProgramFileOperations();
  if (operationsQueue_ != ops) {
    if (operationsQueue_) disconnect(operationsQueue_, nullptr, this, nullptr);
    operationsQueue_ = ops;
    operations_.clear();
    connect(ops, &FileOperations::finished, this,
            [this](quint64 done, const FileOpResult& result) { OperationFinished(done, result); });
  }
  if (id == 0) return;
  operations_.insert(id);
  if (cutPaste) {
    cutPaste_ = id;
    cutClipboard_ = ClipboardFingerprint();
  }
}

void TVirtualExplorerListviewEx::OperationFinished(quint64 id, const FileOpResult& result) {
  if (!operations_.remove(id)) return;
  if (id == cutPaste_) {
    cutPaste_ = 0;
    // The cut items are where they were pasted now; pasting them again
    // would find nothing. Only if the clipboard still holds that cut.
    if (!result.moved.isEmpty() && ClipboardFingerprint() == cutClipboard_)
      QGuiApplication::clipboard()->clear();
    cutClipboard_.clear();
  }
  if (!result.refused.isEmpty()) {
    ShowMessage(result.refused, true);
  } else if (!result.errors.isEmpty()) {
    QString text = result.errors.first();
    if (result.errors.size() > 1)
      text += result.errors.size() == 2
                  ? tr(" (and 1 more problem)")
                  : tr(" (and %1 more problems)").arg(result.errors.size() - 1);
    ShowMessage(text, true);
  }
}

bool TVirtualExplorerListviewEx::Ask(const QString& title, const QString& question) {
  if (OnConfirm) return OnConfirm(question);
  return QMessageBox::question(this, title, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// ---- clipboard

void TVirtualExplorerListviewEx::CopyToClipboard(bool cut) {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty()) return;
  if (cut && !CanMoveSelection()) {
    ShowMessage(tr("These items cannot be moved; copy them instead."), true);
    return;
  }
  auto* data = new QMimeData;
  EncodeClipboardFiles({paths, cut}, data);
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

void TVirtualExplorerListviewEx::CopyPathToClipboard() {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty()) return;
  auto* data = new QMimeData;
  QStringList lines;
  QByteArray uris;
  for (const QByteArray& path : paths) {
    lines << DecodeFileName(path);
    // A name that is not UTF-8 cannot be text; its URL keeps the bytes.
    uris += PathToFileUrl(path) + "\r\n";
  }
  data->setText(lines.join(u'\n'));
  data->setData(QString::fromLatin1(kUriListMime), uris);
  QGuiApplication::clipboard()->setMimeData(data);
}

bool TVirtualExplorerListviewEx::PasteFromClipboard() {
  // In the mirror styles the mirror view's selection would be taken over
  // first; both views share one selection model here, so there is nothing
  // to take over.
  const TNamespace& folder = controller_->Folder();
  if (folder.IsComputer() || model_->RawDirectory().isEmpty()) {
    ShowMessage(tr("Nothing can be pasted into %1: open a drive or a folder first.")
                    .arg(folder.GetNameInFolder()),
                true);
    return false;
  }
  return PasteInto(model_->RawDirectory());
}

bool TVirtualExplorerListviewEx::PasteInto(const QByteArray& dir) {
  const std::optional<ClipboardFiles> files =
      DecodeClipboardFiles(QGuiApplication::clipboard()->mimeData());
  if (!files) {
    ShowMessage(tr("The clipboard holds no files to paste."), false);
    return false;
  }
  FileOperations* ops = ProgramFileOperations();
  const quint64 id = files->cut ? ops->Move(files->paths, dir) : ops->Copy(files->paths, dir);
  Track(id, files->cut);
  ClearMessage();
  return true;
}

// ---- links, trash, delete, undo

void TVirtualExplorerListviewEx::CreateLinks() {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty() || !CanMoveSelection()) return;
  Track(ProgramFileOperations()->Link(paths, model_->RawDirectory()));
}

void TVirtualExplorerListviewEx::TrashSelected() {
  if (selection_->selectedRows(0).isEmpty()) return;
  if (!CanMoveSelection()) {
    ShowMessage(tr("These items cannot be moved to the trash."), true);
    return;
  }
  Track(ProgramFileOperations()->Trash(SelectedFilePaths()));
}

void TVirtualExplorerListviewEx::DeleteSelected() {
  if (selection_->selectedRows(0).isEmpty()) return;
  if (!CanMoveSelection()) {
    ShowMessage(tr("These items cannot be deleted."), true);
    return;
  }
  const QList<QByteArray> paths = SelectedFilePaths();
  const QString question =
      paths.size() == 1
          ? tr("Delete “%1” for good? It cannot be undone.").arg(NameOfPath(paths.first()))
          : tr("Delete %1 items for good? They cannot be undone.").arg(paths.size());
  if (!Ask(tr("Delete"), question)) return;
  Track(ProgramFileOperations()->Delete(paths));
}

void TVirtualExplorerListviewEx::UndoFileOperation() {
  FileOperations* ops = ProgramFileOperations();
  const quint64 id = ops->Undo();
  if (id == 0) {
    ShowMessage(tr("There is nothing to undo."), false);
    return;
  }
  Track(id);
}

// ---- opening with an application, properties

QString TVirtualExplorerListviewEx::LaunchApplicationOn(const QString& applicationId,
                                                        const QList<QByteArray>& paths) {
  return OnLaunchApplication ? OnLaunchApplication(applicationId, paths)
                             : LaunchApplication(applicationId, paths);
}

void TVirtualExplorerListviewEx::OpenSelectionWith(const QString& applicationId) {
  // The files of the selection: the application was chosen for a file's type.
  QList<QByteArray> paths;
  for (const QModelIndex& i : selection_->selectedRows(0)) {
    const TNamespace ns = model_->ItemNamespace(i);
    if (ns.IsFileSystem() && !i.data(FolderModel::IsFolderRole).toBool())
      paths.append(ns.RawPath());
  }
  if (paths.isEmpty()) return;
  const QString why = LaunchApplicationOn(applicationId, paths);
  if (why.isEmpty()) {
    ClearMessage();
  } else {
    ShowMessage(paths.size() == 1
                    ? tr("“%1” could not be opened. %2").arg(NameOfPath(paths.first()), why)
                    : tr("%1 items could not be opened. %2").arg(paths.size()).arg(why),
                true);
  }
}

void TVirtualExplorerListviewEx::ShowProperties() {
  QList<TPropertiesItem> items;
  for (const QModelIndex& i : selection_->selectedRows(0)) {
    const TNamespace ns = model_->ItemNamespace(i);
    if (!ns.IsFileSystem()) continue;
    TPropertiesItem item;
    item.rawPath = ns.RawPath();
    item.name = i.data(Qt::DisplayRole).toString();
    const int typeColumn = model_->ColumnCaptions().indexOf(QStringLiteral("Type"));
    if (typeColumn >= 0) item.typeName = i.siblingAtColumn(typeColumn).data().toString();
    item.isFolder = i.data(FolderModel::IsFolderRole).toBool();
    items.append(item);
  }
  if (items.isEmpty()) return;
  auto* dialog = new TPropertiesDialog(items, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}
