#pragma once
// The program's file operations as seen from the GUI thread. Each
// operation runs on the one file-operation queue (one after another) and
// talks back by queued calls: progress at most ten times a second, a
// question when it needs a decision (answer it with
// TFileOpQuestion::Answer, from a dialog or a test; the job waits, or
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
class TJobControl;
class TJobQueue;

class TFileOperations : public QObject {
  Q_OBJECT
 public:
  explicit TFileOperations(std::shared_ptr<TFileSystem> fs = RealFileSystem(),
                           QObject* parent = nullptr);
  // Cancels what runs and waits a bounded time for it.
  ~TFileOperations() override;

  using Id = quint64;
  Id Start(TFileOpRequest request);
  Id Copy(const QList<QByteArray>& sources, const QByteArray& destDir);
  Id Move(const QList<QByteArray>& sources, const QByteArray& destDir);
  Id Link(const QList<QByteArray>& sources, const QByteArray& destDir);
  Id Rename(const QByteArray& path, const QByteArray& newName);
  Id Trash(const QList<QByteArray>& paths);
  Id Delete(const QList<QByteArray>& paths);
  Id NewFolder(const QByteArray& dir, const QByteArray& name);
  // Starts the inverse of the last recorded operation; 0 when there is none.
  Id Undo();
  TUndoStack& UndoStack() { return undo_; }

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
  void started(quint64 id, const TFileOpRequest& request);
  void progressed(quint64 id, const TFileOpProgress& progress);
  void questionAsked(quint64 id, const TFileOpQuestion& question);
  void finished(quint64 id, const TFileOpResult& result);

 private:
  void OnProgress(quint64 id, TFileOpProgress progress);
  void OnQuestion(quint64 id, TFileOpQuestion question);
  void OnFinished(quint64 id, TFileOpResult result);

  std::shared_ptr<TFileSystem> fs_;
  std::unique_ptr<TJobQueue> queue_;
  std::shared_ptr<JobChannel> channel_;
  struct Job {
    std::shared_ptr<TJobControl> control;
    // 0 queued, 1 running, 2 cancelled before it ran (reported here).
    std::shared_ptr<std::atomic<int>> state;
  };
  void CancelJob(Id id, Job& job);

  std::map<Id, Job> controls_;
  TUndoStack undo_;
  QByteArray homeTrash_;
  qint64 progressIntervalMs_ = 100;
  Id nextId_ = 1;
};

Q_DECLARE_METATYPE(TFileOpRequest)
