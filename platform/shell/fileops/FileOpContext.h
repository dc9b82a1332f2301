#pragma once
// What every step of a running file operation shares: the file system, the
// job control, the progress counter, the result being filled, and the
// answers given "for all" so far.
#include <optional>

#include "platform/shell/fileops/FileOpEngine.h"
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
  // A name taken: asks Replace, Skip or KeepBoth (Cancel when cancelled).
  FileOpAnswer AskConflict(const QByteArray& source, const QByteArray& target,
                           const struct stat& sourceStat, const struct stat& targetStat);

 private:
  std::optional<FileOpReply> Ask(const FileOpQuestion& q);

  FileOpEnv& env_;
  FileOpResult& result_;
  ProgressReporter progress_;
  std::optional<FileOpAnswer> fileConflictAll_, folderMergeAll_;
  bool skipErrorsAll_ = false;
};

// "name (2).ext", "name (3).ext" ...: the first name not taken in `dir`.
QByteArray UniqueName(FileSystem& fs, const QByteArray& dir, const QByteArray& name, bool isDir);
// The name with the number `n` ("a (n).txt"; folders and dot files keep the
// whole name before the number).
QByteArray NumberedName(const QByteArray& name, int n, bool isDir);
