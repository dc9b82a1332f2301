#pragma once
// What every step of a running file operation shares: the file system, the
// job control, the progress counter, the result being filled, and the
// answers given "for all" so far.
#include <optional>

#include "platform/shell/fileops/FileOpEngine.h"
#include "platform/shell/fileops/ProgressReporter.h"

class TFileOpContext {
 public:
  TFileOpContext(TFileOpEnv& env, TFileOpResult& result);

  TFileSystem& Fs() { return *env_.fs; }
  TFileOpEnv& Env() { return env_; }
  TFileOpResult& Result() { return result_; }
  TProgressReporter& Progress() { return progress_; }
  // True when the job must stop; blocks while paused.
  bool Stop();

  // An error on `path` while doing `what` ("copy", "delete" ...): asks
  // Retry, Skip or Cancel (unless "skip all" was chosen before). Skip
  // records the error in the result; Cancel marks the result cancelled.
  TFileOpAnswer AskError(const QString& what, const QByteArray& path, int err,
                         const QByteArray& other = {});
  // A name taken: asks Replace, Skip or KeepBoth (Cancel when cancelled).
  TFileOpAnswer AskConflict(const QByteArray& source, const QByteArray& target,
                            const struct stat& sourceStat, const struct stat& targetStat);

 private:
  std::optional<TFileOpReply> Ask(const TFileOpQuestion& q);

  TFileOpEnv& env_;
  TFileOpResult& result_;
  TProgressReporter progress_;
  std::optional<TFileOpAnswer> fileConflictAll_, folderMergeAll_;
  bool skipErrorsAll_ = false;
};

// "name (2).ext", "name (3).ext" ...: the first name not taken in `dir`.
QByteArray UniqueName(TFileSystem& fs, const QByteArray& dir, const QByteArray& name, bool isDir);
// The name with the number `n` ("a (n).txt"; folders and dot files keep the
// whole name before the number).
QByteArray NumberedName(const QByteArray& name, int n, bool isDir);
