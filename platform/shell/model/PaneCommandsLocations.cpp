// PaneCommands: what a pane does with locations beyond the local disk:
// connecting to them, the trash as a place (restore, delete, empty), and
// archives extracted.
#include <QCoreApplication>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/locations/LocationMount.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {

// Looks the text up in the "PaneCommands" translation context, so that the helpers here and the
// class share one set of translations.
QString TrashTr(const char* text) {
  return QCoreApplication::translate("PaneCommands", text);
}

// Whether `pathOrUri` lies in the folder `folder` (or is it).
bool TouchesFolder(const QByteArray& pathOrUri, const TNamespace& folder) {
  const TNamespace item = TNamespace::FromPathOrUri(pathOrUri);
  return item.IsValid() && (item == folder || item.Parent() == folder);
}

}  // namespace

// The answer comes through a callback, so the pane may show something else by then; a plain folder
// on disk needs no connecting and is ignored.
void PaneCommands::Mount(const TNamespace& location) {
  if (!location.IsLocation()) return;
  emit message(TrashTr("Connecting to “%1”…").arg(location.GetNameInFolder()), false);
  MountLocation(location.Uri(), this, user_, [this, location](bool ok, const QString& error) {
    // Without this check a late answer would refresh, or put an error on, a folder that has
    // nothing to do with it.
    if (controller_->Folder() != location) return;  // the pane moved on meanwhile
    if (ok) {
      emit messageCleared();
      controller_->Refresh();
      return;
    }
    // An empty error means that no reason was given, so the message leaves out the part after the
    // colon.
    emit message(
        error.isEmpty()
            ? TrashTr("“%1” was not connected.").arg(location.GetNameInFolder())
            : TrashTr("“%1” could not be connected: %2").arg(location.GetNameInFolder(), error),
        true);
  });
}

// Each archive gets its own mount and its own copy operation, so one that cannot be opened does
// not hold back the others.
void PaneCommands::ExtractHere() {
  if (!CanExtract()) return;
  for (const QByteArray& path : SelectedFilePaths()) {
    const QByteArray archive = ArchiveUriForPath(path);
    FileOpRequest request;
    request.kind = FileOpKind::Copy;
    request.sources = {archive};
    // For /home/u/photos.tar.gz the archive's root is copied as /home/u/photos. The request is
    // captured by value below, because the loop has moved on when the mount answers.
    request.targets = {JoinPath(ParentPath(path), ArchiveStem(BaseName(path)))};
    request.destDir = ParentPath(path);
    // GVfs opens the archive first, as a pane does that browses into it;
    // the writer itself never mounts.
    MountLocation(archive, this, user_, [this, path, request](bool ok, const QString& error) {
      if (ok) {
        Track(Operations()->Start(request));
        return;
      }
      emit message(
          TrashTr("“%1” could not be opened: %2")
              .arg(DecodeFileName(BaseName(path)), error.isEmpty() ? TrashTr("stopped.") : error),
          true);
    });
  }
}

// Judged by the URI's scheme alone, so a folder inside the trash counts too.
bool PaneCommands::ShowsTrash() const {
  const TNamespace& folder = controller_->Folder();
  return folder.IsLocation() && LocationScheme(folder.Uri()) == "trash";
}

void PaneCommands::RestoreFromTrash() {
  if (!ShowsTrash()) return;
  FileOpRequest request;
  request.kind = FileOpKind::Restore;
  QStringList left;
  for (const QModelIndex& i : controller_->Selection()->selectedRows(0)) {
    // GVfs names the file in the trash folder that holds it, and the path it
    // had: the one writer puts it back as it takes back its own trashing.
    const QByteArray target = i.data(FolderModel::TargetUriRole).toByteArray();
    const QByteArray origin = i.data(FolderModel::OriginalPathRole).toByteArray();
    const std::optional<QByteArray> file = FileUrlToPath(target);
    const QByteArray filesDir = file ? ParentPath(*file) : QByteArray();
    if (!file || origin.isEmpty() || BaseName(filesDir) != "files") {
      left << i.data(Qt::DisplayRole).toString();
      continue;
    }
    request.restore.append({origin, ParentPath(filesDir), BaseName(*file)});
  }
  // Names only the first item left out; the others that can be restored still go ahead.
  if (!left.isEmpty())
    emit message(TrashTr("“%1” cannot be restored: the trash does not say where it came from.")
                     .arg(left.first()),
                 true);
  if (request.restore.isEmpty()) return;
  // Clearing unconditionally would wipe the message just shown about the items left out.
  if (left.isEmpty()) emit messageCleared();
  Track(Operations()->Start(request));
}

void PaneCommands::DeleteFromTrash() {
  if (!ShowsTrash()) return;
  // Read before the question, so that what is deleted is what the question counted, even if the
  // selection changes meanwhile.
  const QList<QByteArray> uris = controller_->SelectedRawPaths();
  if (uris.isEmpty()) return;
  const QString question =
      uris.size() == 1
          ? TrashTr("Delete “%1” for good? It cannot be undone.")
                .arg(controller_->Selection()->selectedRows(0).value(0).data().toString())
          : TrashTr("Delete %1 items for good? They cannot be undone.").arg(uris.size());
  if (!Confirm(TrashTr("Delete"), question)) return;
  emit messageCleared();
  Track(Operations()->Delete(uris));
}

void PaneCommands::EmptyTrash() {
  if (!ShowsTrash()) return;
  // What the pane lists is what goes: the listing is the trash as GVfs sees
  // it, of every disk.
  QList<QByteArray> uris;
  for (int row = 0; row < model_->rowCount(); ++row)
    uris.append(model_->ItemNamespace(model_->index(row, 0)).RawPath());
  if (uris.isEmpty()) {
    emit message(TrashTr("The trash is empty."), false);
    return;
  }
  const QString question =
      uris.size() == 1
          ? TrashTr("Empty the trash? The item in it is deleted for good.")
          : TrashTr("Empty the trash? The %1 items in it are deleted for good.").arg(uris.size());
  if (!Confirm(TrashTr("Empty Trash"), question)) return;
  emit messageCleared();
  // Built by hand rather than through Delete(), so that the operation carries its own label.
  FileOpRequest request;
  request.kind = FileOpKind::Delete;
  request.sources = uris;
  request.label = TrashTr("Empty Trash");
  Track(Operations()->Start(request));
}

void PaneCommands::RefreshUnwatchedLocation(const FileOpResult& result) {
  const TNamespace& folder = controller_->Folder();
  if (!folder.IsLocation() || !controller_->Active() || controller_->LocationMonitored()) return;
  // Gathered over all the lists first, so that one operation causes at most one new listing,
  // however many items it changed.
  bool touched = false;
  for (const QByteArray& p : result.created) touched = touched || TouchesFolder(p, folder);
  for (const QByteArray& p : result.removed) touched = touched || TouchesFolder(p, folder);
  // Both ends matter: an item moved away must vanish from the listing, and one moved in must
  // appear.
  for (const auto& [from, to] : result.moved)
    touched = touched || TouchesFolder(from, folder) || TouchesFolder(to, folder);
  for (const TrashedItem& t : result.trashed)
    touched = touched || TouchesFolder(t.originalPath, folder);
  if (touched) controller_->Refresh();
}
