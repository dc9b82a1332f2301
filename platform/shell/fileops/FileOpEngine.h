#pragma once
// Runs one file operation to its end on the calling (worker) thread. It
// asks through `ask` (which blocks until the GUI or a test answers, or the
// job is cancelled) and reports through `progress`. Widget-free and
// Qt-event-free, so tests may run it directly with an answerer of their own.
#include <functional>
#include <memory>
#include <optional>

#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/fileops/FileSystem.h"

class JobControl;

struct FileOpEnv {
  std::shared_ptr<FileSystem> fs = RealFileSystem();
  JobControl* control = nullptr;
  // Returns nothing when the job was cancelled while asking.
  std::function<std::optional<FileOpReply>(const FileOpQuestion&)> ask;
  std::function<void(const FileOpProgress&)> progress;
  qint64 progressIntervalMs = 100;
  QByteArray homeTrash;  // $XDG_DATA_HOME/Trash; empty: from the environment
};

FileOpResult RunFileOperation(const FileOpRequest& request, FileOpEnv& env);
