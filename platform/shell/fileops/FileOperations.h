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
  Id Rename(const QByteArray& path, const QByteArray& newName);
  Id Trash(const QList<QByteArray>& paths);
  Id Delete(const QList<QByteArray>& paths);
  Id NewFolder(const QByteArray& dir, const QByteArray& name);
  // Starts the inverse of the last recorded operation; 0 when there is none.
  Id Undo();
  UndoStack& UndoHistory() { return undo_; }

  void Pause(Id id);
  void Resume(Id id);
  bool IsPaused(Id id) const;
  void Cancel(Id id);
  void CancelAll();
  // Operations queued or running.
  int Pending() const { return int(controls_.size()); }
  bool IsRunning(Id id) const { return controls_.count(id) != 0; }

  // Where trashed items go; empty: $XDG_DATA_HOME/Trash at each trash.
  void SetHomeTrash(const QByteArray& path) { homeTrash_ = path; }
  void SetProgressInterval(qint64 ms) { progressIntervalMs_ = ms; }

 signals:
  void started(quint64 id, const FileOpRequest& request);
  void progressed(quint64 id, const FileOpProgress& progress);
  void questionAsked(quint64 id, const FileOpQuestion& question);
  void finished(quint64 id, const FileOpResult& result);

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
  Id nextId_ = 1;
};

Q_DECLARE_METATYPE(FileOpRequest)
