#pragma once
// The program's file operations as seen from the GUI thread. Each
// operation runs on the one file-operation queue (one after another) and
// talks back by queued calls: progress at most ten times a second, a
// question when it needs a decision (answer it with
// FileOpQuestion::Answer, from a dialog or a test; the job waits, or
// stops when cancelled), and its result when it ends, also when cancelled.
// Finished operations go on the undo stack.
#include <QObject>
#include <atomic>
#include <map>
#include <memory>

#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/fileops/FileSystem.h"
#include "platform/shell/fileops/UndoStack.h"

class JobChannel;
class JobControl;
class JobQueue;

class FileOperations : public QObject {
  Q_OBJECT
 public:
  explicit FileOperations(std::shared_ptr<FileSystem> fs = RealFileSystem(),
                          QObject* parent = nullptr);
  // Cancels what runs and waits a bounded time for it.
  ~FileOperations() override;

  using Id = quint64;
  Id Start(FileOpRequest request);
  Id Copy(const QList<QByteArray>& sources, const QByteArray& destDir);
  Id Move(const QList<QByteArray>& sources, const QByteArray& destDir);
  Id Link(const QList<QByteArray>& sources, const QByteArray& destDir);
  // Renames in place, never over another item.
  Id Rename(const QByteArray& path, const QByteArray& newName);
  Id Trash(const QList<QByteArray>& paths);
  Id Delete(const QList<QByteArray>& paths);
  // A new item in `dir`, its name numbered while it is taken.
  Id NewItem(const QByteArray& dir, const NewItemDetails& item);
  Id NewFolder(const QByteArray& dir, const QByteArray& name);
  // Renames many items as one operation, undone in one step: each path
  // takes its new name in its folder; never over another item.
  Id BatchRename(const QList<std::pair<QByteArray, QByteArray>>& pathAndNewName);

  // Undo and redo of the last operations, wherever they were started.
  struct HistoryStep {
    Id id = 0;     // the operation started; 0 when none was
    QString text;  // what it does ("Undo Copy of 3 items"), or why nothing is done
  };
  HistoryStep Undo();
  HistoryStep Redo();
  UndoStack& UndoHistory() { return undo_; }
  const UndoStack& UndoHistory() const { return undo_; }

  void Pause(Id id);
  void Resume(Id id);
  bool IsPaused(Id id) const;
  void Cancel(Id id);
  void CancelAll();
  void ResumeAll();
  // Operations queued or running.
  int Pending() const { return int(controls_.size()); }
  bool IsRunning(Id id) const { return controls_.count(id) != 0; }

  // Where trashed items go; empty: $XDG_DATA_HOME/Trash at each trash.
  void SetHomeTrash(const QByteArray& path) { homeTrash_ = path; }
  void SetProgressInterval(qint64 ms) { progressIntervalMs_ = ms; }
  // Copies keep everything from now on, as `cp -a` does
  // (FileOpRequest::keepAll); by default a copy is a new file of the user's.
  void SetCopiesKeepAll(bool keep) { copiesKeepAll_ = keep; }
  bool CopiesKeepAll() const { return copiesKeepAll_; }

 signals:
  void started(quint64 id, const FileOpRequest& request);
  void progressed(quint64 id, const FileOpProgress& progress);
  void questionAsked(quint64 id, const FileOpQuestion& question);
  void finished(quint64 id, const FileOpResult& result);
  // What can be undone or redone changed.
  void historyChanged();

 private:
  void OnProgress(quint64 id, FileOpProgress progress);
  void OnQuestion(quint64 id, FileOpQuestion question);
  void OnFinished(quint64 id, FileOpResult result);

  std::shared_ptr<FileSystem> fs_;
  std::unique_ptr<JobQueue> queue_;
  std::shared_ptr<JobChannel> channel_;
  struct Job {
    std::shared_ptr<JobControl> control;
    // 0 queued, 1 running, 2 cancelled before it ran (reported here).
    std::shared_ptr<std::atomic<int>> state;
  };
  void CancelJob(Id id, Job& job);

  std::map<Id, Job> controls_;
  UndoStack undo_;
  QByteArray homeTrash_;
  qint64 progressIntervalMs_ = 100;
  bool copiesKeepAll_ = false;
  Id nextId_ = 1;
};

Q_DECLARE_METATYPE(FileOpRequest)

// The program's one file-operation queue. Every pane, the clipboard, drag
// and drop, the New menu and undo use the same FileOperations, so
// operations run one after another and Ctrl+Z undoes the last one wherever
// it was started. The main window attaches the progress window and the
// question dialogs; tests install an instance of their own (with an
// injected file system) and answer its questions themselves.
// The instance in use; created on first use (without dialogs) when none
// was installed. GUI thread only.
FileOperations* ProgramFileOperations();
// Installs `operations` (not owned; nullptr: back to the built-in one).
void SetProgramFileOperations(FileOperations* operations);
