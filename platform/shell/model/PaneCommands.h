#pragma once
// PaneCommands: what a pane does to files, without its widgets. It carries
// out the commands on the pane controller's folder and selection: the
// clipboard (cut, copy, paste, paste into a folder, copy the paths), links,
// trash, delete, undo and redo, rename, new items, drops and opening items.
// Every change to the disk is a request to the program's one file-operation
// queue (ProgramFileOperations); what fails is said through `message`.
// Questions for the user go through PaneUser, which the pane widget
// implements with dialogs and tests implement with answers.
//
// GUI thread only. Nothing here touches the disk: the queue and the
// launcher do that off the GUI thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <utility>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/core/Terminal.h"
#include "platform/shell/fileops/DropPlan.h"
#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/locations/LocationMount.h"

class FileOperations;
class JobChannel;
class FolderSizes;
class JobChannel;
class QMimeData;
class PaneController;
class FolderModel;

// What the commands ask of the person at the pane: also, while a location
// is connected, its password and whether to trust its server (by default
// nothing is given, and the location stays unconnected).
class PaneUser : public MountQuestions {
 public:
  ~PaneUser() override = default;
  // A Yes/No question ("Delete 3 items for good?"); true: yes.
  virtual bool Confirm(const QString& title, const QString& question) = 0;
  MountPasswordReply AskMountPassword(const MountPasswordRequest&) override { return {}; }
  int AskMountChoice(const QString&, const QStringList&) override { return -1; }
};

class PaneCommands : public QObject {
  Q_OBJECT
 public:
  explicit PaneCommands(PaneController* controller, QObject* parent = nullptr);
  ~PaneCommands() override;

  // Who answers questions (not owned). None: every question is answered no.
  void SetUser(PaneUser* user) { user_ = user; }

  // ---- what the commands act on
  // The selected items that are files or folders on disk, as raw paths.
  QList<QByteArray> SelectedFilePaths() const;
  // The selection consists of real items of a folder: they may be moved,
  // trashed, deleted or renamed (not Home and Computer on the Desktop, nor
  // the drives of Computer).
  bool CanMoveSelection() const;
  // The clipboard holds files to paste.
  static bool ClipboardHasFiles();

  // ---- the clipboard
  // The selected items on the clipboard, marked as cut or copied.
  void CopyToClipboard(bool cut);
  // The selected items' full paths as text (and as file URLs).
  void CopyPathToClipboard();
  // Pastes the files on the clipboard (from this program or any other) into
  // the folder shown; a cut is moved, and the clipboard emptied once the
  // move is done. False when nothing could be started (said in `message`).
  bool Paste();
  bool PasteInto(const QByteArray& dir);
  // Links in the folder shown to the files on the clipboard (a cut is linked
  // too, and stays on the clipboard). False when nothing could be started.
  bool PasteLinks();

  // ---- changes to the selected items
  // "Link to …" beside each selected item.
  void CreateLinks();
  void Trash();
  // For good, after asking.
  void Delete();
  // Whether the selection can be packed into an archive: items on disk.
  bool CanCompress() const;
  // A name for the archive of the selection: the one item's name, or the
  // folder's, with `ending` (".zip").
  QByteArray SuggestedArchiveName(const QByteArray& ending) const;
  // The selected items packed into one new archive `name` in the folder
  // shown, on the one writer (progress, cancel, undo); its kind follows
  // the name's ending (.zip, .tar, .tar.gz, .tar.bz2, .tar.xz). False when
  // nothing was started (said in `message`).
  bool Compress(const QByteArray& name);
  // Whether every selected item is an archive on disk that opens as a
  // folder (and one at least is selected).
  bool CanExtract() const;
  // Each selected archive's contents into a new folder beside it, named
  // after it without its ending ("photos.tar.gz" -> "photos"), copied out
  // through GVfs's archive backend on the one writer: progress, cancel,
  // the question when that folder is there already, undo.
  void ExtractHere();
  // Renames the item in place; the row keeps its place in the selection and
  // takes the new name as soon as the rename is done. False when the name
  // cannot be a name (said in `message`).
  bool Rename(const QModelIndex& index, const QString& newName);
  // A new item in the folder shown; the id of the queued operation, 0 when
  // the folder is not one on disk (said in `message`). `done` runs with
  // the result once it is made.
  quint64 NewItem(const NewItemDetails& item, std::function<void(const FileOpResult&)> done = {});

  // ---- to another pane
  // The selected items copied (or moved) into `destDir`, another pane's
  // folder, through the queue, with its questions, progress and undo. More
  // than a handful of items go only after a question that names the
  // folder. The id of the operation; 0 when nothing was started (refused
  // and said in `message`, or not confirmed).
  quint64 CopyTo(const QByteArray& destDir);
  quint64 MoveTo(const QByteArray& destDir);
  // Runs a synchronisation (SyncPlan::Request) as one operation; `done`
  // runs with its result. Its id, 0 when there was nothing to do.
  quint64 Synchronise(const FileOpRequest& request,
                      std::function<void(const FileOpResult&)> done = {});
  // The selected files with the desktop's text editor (the application
  // for plain text).
  void OpenSelectionWithEditor();

  // ---- the history of file operations (the program's, not only this pane's)
  // Ctrl+Z: takes the last operation back and says what it does, or why it
  // does nothing (nothing to undo; a delete, which cannot be undone).
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  QString UndoText() const;
  QString RedoText() const;

  // ---- drops
  // What is dragged over a pane: its files, and where the disks are mounted
  // (a drop onto the same disk moves). Read once, when a drag enters.
  struct DragOffer {
    DroppedFiles files;
    QList<QByteArray> mountPoints;
    QList<QByteArray> sourceMounts;  // the mounts the files lie under
    QSet<QByteArray> paths;          // the files, to know a folder item dragged over itself
  };
  static DragOffer ReadDragOffer(const QMimeData* data);
  // The action a drop of the offer into `destDir` takes with these keys.
  static Qt::DropAction DropActionFor(const DragOffer& offer, const QByteArray& destDir,
                                      Qt::KeyboardModifiers keys, Qt::DropActions possible);
  // Files dropped into `destDir` with `action`. The action to tell the drag
  // source: IgnoreAction when nothing is done (refused, or dropped where the
  // files are), and never MoveAction: the move is this program's, and a
  // source that deletes what it dragged on a "move" must not touch the files
  // (which may still be copying to another disk). What was refused or left
  // out is said in `message`. A big drop is planned on a worker.
  Qt::DropAction Drop(const DroppedFiles& files, const QByteArray& destDir, Qt::DropAction action);

  // ---- opening
  // A folder shows in the pane; anything else opens with the desktop's
  // default application for its type.
  void Open(const QModelIndex& index);
  // Opens the selection: the focused folder, else the selected files (more
  // than a handful only after asking).
  void OpenSelection();
  // The selected files with the application `applicationId`.
  void OpenSelectionWith(const QString& applicationId);
  // The selected files with an application the user chose from all of them
  // (`applicationId`), or with a command typed (`command`, when no id):
  // remembered for files of `mimeType` (offered first under Open With, the
  // default when `asDefault`), then started; on a worker, since both write
  // the desktop's application lists.
  void OpenSelectionWithChosen(const QString& applicationId, const QString& command,
                               const QString& mimeType, bool asDefault);
  // The description of an item's type ("Zip archive"), for what is said.
  QString TypeNameOf(const QModelIndex& index) const;
  // Starts a program on files (an application id of the desktop, or "" for
  // the default application of the file's type; raw paths); empty when it
  // started, else why not. None: through GIO, on a worker (a launch may
  // wait on D-Bus or the disk), its failure said when it comes. Tests
  // replace the launcher.
  std::function<QString(const QString& applicationId, const QList<QByteArray>& paths)>
      OnLaunchApplication;

  // ---- locations beyond the disk (PaneCommandsLocations.cpp)
  // Connects to the location shown (asking the user through PaneUser),
  // then lists it; what failed is said.
  void Mount(const TNamespace& location);
  // The trash shown: puts the selected items back where they came from
  // (asking when a name there is taken); deletes them, or everything in
  // it, for good after asking.
  bool ShowsTrash() const;
  void RestoreFromTrash();
  void DeleteFromTrash();
  void EmptyTrash();

  // The queue the commands use (the program's, or one a test installed).
  FileOperations* Operations();

  // ---- items given by their paths, not rows of the folder (a search's hits)
  // (PaneCommandsPaths.cpp)
  // Copies or cuts them to the clipboard, as CopyToClipboard does rows.
  void CopyPathsToClipboard(const QList<QByteArray>& paths, bool cut);
  // Sends them to the trash through the one writer; `done` hears how it went.
  quint64 TrashPaths(const QList<QByteArray>& paths,
                     std::function<void(const FileOpResult&)> done = {});
  // A folder is shown in the pane; a file opens with its default
  // application, by the type its name gives.
  void OpenPath(const QByteArray& path, bool isFolder);

  // ---- many items at once
  // Renames items of the folder shown as one operation, undone in one
  // step: each path takes its new name (BatchRename makes them). The rows
  // take their new names once it is done; what failed is said.
  quint64 BatchRename(const QList<std::pair<QByteArray, QByteArray>>& pathAndNewName);
  // The sizes of the selected folders, or of every folder shown when no
  // folder is selected, measured on a worker (Sizes() holds them).
  void CalculateSizes();
  FolderSizes* Sizes() const { return sizes_; }
  // The user's terminal in `rawDir` (none: the folder shown), off the GUI
  // thread; a failure, or no terminal at all, is said in `message`.
  void OpenTerminal(const QByteArray& rawDir = {});

 signals:
  // For the pane's message line.
  void message(const QString& text, bool error);
  void messageCleared();

 private:
  // The selected files, not folders, as raw paths.
  QList<QByteArray> SelectedFilesNotFolders() const;
  using Done = std::function<void(const FileOpResult&)>;
  // Follows the operation: its failures are said here, then `done` runs.
  void Track(quint64 id, Done done = {});
  void OperationFinished(quint64 id, const FileOpResult& result);
  bool Confirm(const QString& title, const QString& question);
  // The folder shown can take items (not Computer, a folder on disk); else
  // says `refusal` (%1: the folder) and is false.
  bool ShownFolderTakesItems(const char* refusal);
  // Starts `applicationId` ("": the default for `mimeType`) on the files;
  // `failed` makes the message from why it did not start.
  void Launch(const QString& applicationId, const QString& mimeType, const QString& typeName,
              const QList<QByteArray>& paths, std::function<QString(const QString& why)> failed);
  void ShowHistoryStep(quint64 id, const QString& text);
  void ShowLaunchResult(QString text);
  void StartDrop(DropPlan plan, QByteArray destDir, qsizetype leftOut, QByteArray firstLeftOut);
  void TerminalStarted(QByteArray rawDir, TerminalStart start);
  // Rows of `dir`'s items that `result` renamed in place take their new
  // names, while the pane shows `dir`.
  // Rows renamed that were selected in `selected` (names) stay selected.
  void ShowRenamedRows(const FileOpResult& result, const QByteArray& dir,
                       const QSet<QByteArray>& selected);
  // The selected rows' raw names (none for a selection of over 10,000).
  QSet<QByteArray> SelectedNames() const;
  // A location shown without a change watch (SFTP has none) is listed
  // again when an operation changed it.
  void RefreshUnwatchedLocation(const FileOpResult& result);
  quint64 Transfer(const QByteArray& destDir, bool move);

  PaneController* controller_;
  FolderModel* model_;
  PaneUser* user_ = nullptr;
  QPointer<FileOperations> operations_;  // the queue `tracked_` refers to
  QHash<quint64, Done> tracked_;
  FolderSizes* sizes_ = nullptr;  // a child
  std::shared_ptr<JobChannel> channel_;
};
