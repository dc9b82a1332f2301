#pragma once
// Small files copied on a few threads beside the walk of a copy or move:
// creating, filling and naming thousands of small files is system calls,
// not bandwidth, and two or three of them at once go through the kernel
// nearly as fast as one. The walk keeps every decision (conflicts, errors,
// questions, what is recorded): it hands the lane only plain copies of
// regular files to names it found free, in folders of the same disk, and
// takes back how each went. One that did not go (a name taken meanwhile,
// an error, a file that changed while it was read, a disk without files
// without a name) the walk copies again itself, the way it copies any
// file, asking what is to be asked.
//
// A task writes its file without a name (FileSystem::CreateAnonymous) and
// names it only when it is whole, never over another item, so that what a
// cancel or a kill leaves is nothing. Threads come from jobs/JobPool;
// tasks hold no pointer into the walk.
#include <sys/stat.h>

#include <QByteArray>
#include <atomic>
#include <memory>
#include <vector>

class FileSystem;
class JobPool;

class FileCopyLane {
 public:
  struct Task {
    QByteArray src, target;
    bool keep = false;  // owner, setuid/setgid, extended attributes
    quint64 tag = 0;    // the walk's number for it
  };
  enum Outcome {
    Placed,       // the copy is whole, under its name
    Failed,       // error says why
    Changed,      // the file changed while it was read
    Unsupported,  // no files without a name on that disk: the walk copies
    Cancelled,
  };
  struct Done {
    quint64 tag = 0;
    Outcome outcome = Failed;
    int error = 0;     // -errno for Failed (-EEXIST: the name was taken)
    qint64 bytes = 0;  // copied, for the progress
  };

  // Files up to this size go to the lane: larger ones are bandwidth, and
  // their progress shows within the file.
  static constexpr qint64 kMostBytes = 1 << 20;

  explicit FileCopyLane(std::shared_ptr<FileSystem> fs);
  // Waits for the tasks under way (the walk takes them all first).
  ~FileCopyLane();
  FileCopyLane(const FileCopyLane&) = delete;
  FileCopyLane& operator=(const FileCopyLane&) = delete;

  // False when enough are under way: take some back first.
  bool Submit(Task task);
  // What finished; with `wait`, at least one when any is under way.
  std::vector<Done> Take(bool wait);
  int UnderWay() const;
  // The job is cancelled: tasks not begun end at once (Cancelled).
  void Stop();

  // Copies one file as a task does (any thread).
  static Done CopyOne(FileSystem& fs, const Task& task, const std::atomic<bool>& cancelled);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<JobPool> pool_;
  quint64 group_;
};
