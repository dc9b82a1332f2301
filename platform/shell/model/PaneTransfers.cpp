// The pane's commands that send its items to another pane: copy and move
// into that pane's folder, and opening files with the text editor.
#include <QCoreApplication>

#include "platform/shell/core/Applications.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {

// More items than this go to another pane only after a question.
constexpr int kItemsSentWithoutAsking = 5;

// A free function has no tr() of the class, so the context is named by hand; texts looked up under
// another context would miss their translations.
QString TransferTr(const char* text) {
  return QCoreApplication::translate("PaneCommands", text);
}

}  // namespace

quint64 PaneCommands::CopyTo(const QByteArray& destDir) {
  return Transfer(destDir, false);
}

quint64 PaneCommands::MoveTo(const QByteArray& destDir) {
  return Transfer(destDir, true);
}

// Gives the id of the operation it started, or 0 when a check refused or the user said no. The
// checks run in order and the first that fails ends the call, so one message is shown at most.
quint64 PaneCommands::Transfer(const QByteArray& destDir, bool move) {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty()) {
    emit message(move ? TransferTr("Select the items to move first.")
                      : TransferTr("Select the items to copy first."),
                 false);
    return 0;
  }
  if (destDir.isEmpty()) {
    emit message(TransferTr("The other pane shows no folder on disk: open one there first."), true);
    return 0;
  }
  // Only a move is held back here: the same selection sent with CopyTo goes on to the checks
  // below.
  if (move && !CanMoveSelection()) {
    emit message(TransferTr("These items cannot be moved; copy them instead."), true);
    return 0;
  }
  // Both paths go through CleanPath first, since the comparison is of text and not of the folders
  // themselves.
  if (CleanPath(destDir) == CleanPath(model_->RawDirectory())) {
    emit message(TransferTr("The other pane shows this same folder: nothing to %1 there.")
                     .arg(move ? TransferTr("move") : TransferTr("copy")),
                 false);
    return 0;
  }
  // Five items go at once, six bring the question. A refusal returns before messageCleared, so a
  // message already shown is left alone.
  if (paths.size() > kItemsSentWithoutAsking) {
    const QString folder = DecodeFileName(destDir);
    const QString question =
        move ? TransferTr("Move %1 items to “%2”?").arg(paths.size()).arg(folder)
             : TransferTr("Copy %1 items to “%2”?").arg(paths.size()).arg(folder);
    if (!Confirm(move ? TransferTr("Move") : TransferTr("Copy"), question)) return 0;
  }
  emit messageCleared();
  FileOperations* ops = Operations();
  const quint64 id = move ? ops->Move(paths, destDir) : ops->Copy(paths, destDir);
  Track(id);
  return id;
}

// A request that only deletes still runs, because its paths stand in syncTrash while sources is
// empty. With both empty nothing starts, the result is 0 and `done` is dropped without a call.
quint64 PaneCommands::Synchronise(const FileOpRequest& request,
                                  std::function<void(const FileOpResult&)> done) {
  if (request.sources.isEmpty() && request.syncTrash.isEmpty()) {
    emit message(TransferTr("Nothing to synchronise: the folders are alike as planned."), false);
    return 0;
  }
  emit messageCleared();
  const quint64 id = Operations()->Start(request);
  Track(id, std::move(done));
  return id;
}

void PaneCommands::OpenSelectionWithEditor() {
  QList<QByteArray> paths;
  // Column 0 gives one index for each selected row, so a file is looked at once. Folders and items
  // outside the file system are passed over.
  for (const QModelIndex& i : controller_->Selection()->selectedRows(0)) {
    const TNamespace ns = model_->ItemNamespace(i);
    if (ns.IsFileSystem() && !i.data(FolderModel::IsFolderRole).toBool())
      paths.append(ns.RawPath());
  }
  if (paths.isEmpty()) return;
  const TApplicationInfo editor = DefaultApplicationForType(QStringLiteral("text/plain"));
  if (editor.id.isEmpty()) {
    emit message(TransferTr("No text editor is installed (no application opens plain text)."),
                 true);
    return;
  }
  OpenSelectionWith(editor.id);
}
