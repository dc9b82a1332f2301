#pragma once
// What every step of a running file operation shares: the file system, the
// job control, the progress counter, the result being filled, and the
// answers given "for all" so far.
#include <optional>

#include "platform/shell/fileops/FileOpEngine.h"
#include "platform/shell/fileops/Names.h"
#include "platform/shell/fileops/ProgressReporter.h"

class FileOpContext {
 public:
  FileOpContext(FileOpEnv& env, FileOpResult& result);

  FileSystem& Fs() { return *env_.fs; }
  FileOpEnv& Env() { return env_; }
  FileOpResult& Result() { return result_; }
  ProgressReporter& Progress() { return progress_; }
  // True when the job must stop; blocks while paused.
  bool Stop();

  // An error on `path` while doing `what` ("copy", "delete" ...): asks
  // Retry, Skip or Cancel (unless "skip all" was chosen before). Skip
  // records the error in the result; Cancel marks the result cancelled.
  FileOpAnswer AskError(const QString& what, const QByteArray& path, int err,
                        const QByteArray& other = {});
  // The same for a problem said in `message` rather than by an errno.
  FileOpAnswer AskProblem(const QString& message, const QByteArray& path,
                          const QByteArray& other = {});
  // A name taken: asks Replace, Skip or KeepBoth (Cancel when cancelled).
  // `replaceDeletes`: the existing file cannot go to the trash, so the
  // question says that a Replace deletes it for good; a "Replace all"
  // given without that warning is asked again then.
  FileOpAnswer AskConflict(const QByteArray& source, const QByteArray& target,
                           const struct stat& sourceStat, const struct stat& targetStat,
                           bool replaceDeletes = false);

 private:
  std::optional<FileOpReply> Ask(const FileOpQuestion& q);
  FileOpAnswer AskProblem(const QString& message, const QByteArray& path, const QByteArray& other,
                          int err);

  FileOpEnv& env_;
  FileOpResult& result_;
  ProgressReporter progress_;
  std::optional<FileOpAnswer> fileConflictAll_, folderMergeAll_;
  bool conflictAllDeletes_ = false;  // the "all" answer was given knowing Replace deletes
  bool skipErrorsAll_ = false;
};
