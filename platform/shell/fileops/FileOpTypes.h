#pragma once
// The plain values a file operation is made of: what to do (request), what
// it asks (question and its answer), how far it got (progress) and what it
// did (result). They cross threads by value.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class JobControl;

enum class FileOpKind { Copy, Move, Link, Rename, Trash, Delete, NewFolder, Restore };

// A file that went to the trash: enough to put it back.
struct TrashedItem {
  QByteArray originalPath;
  QByteArray trashDir;  // the trash folder holding files/ and info/
  QByteArray name;      // its name in files/ (the info file is name + ".trashinfo")
};

struct FileOpRequest {
  FileOpKind kind = FileOpKind::Copy;
  QList<QByteArray> sources;  // absolute paths
  QByteArray destDir;         // Copy, Move, Link, NewFolder: the folder to put them in
  QByteArray newName;         // Rename, NewFolder: the name to give
  // Move back to explicit places (undo of a move): sources[i] -> targets[i].
  QList<QByteArray> targets;
  QList<TrashedItem> restore;  // Restore
  bool fromUndo = false;       // its result is not recorded for undo again
};

enum class FileOpAnswer { Replace, Skip, KeepBoth, Retry, Cancel };

struct FileOpReply {
  FileOpAnswer answer = FileOpAnswer::Cancel;
  bool applyToAll = false;
};

// What a job waits on while the GUI (or a test) decides. The job blocks in
// Wait(); Answer() from any thread releases it, and so does cancelling the
// job. Whoever answers first wins; later answers are ignored.
class AnswerSlot {
 public:
  void Answer(FileOpReply reply);
  // The reply, or nothing when the job was cancelled first.
  std::optional<FileOpReply> Wait(JobControl& control);
  bool IsAnswered() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<FileOpReply> reply_;
};

struct FileOpQuestion {
  enum Kind {
    Conflict,     // a file of that name exists: Replace, Skip, KeepBoth
    FolderMerge,  // a folder of that name exists: Replace (merge), Skip, KeepBoth
    Error         // Retry, Skip, Cancel
  };
  Kind kind = Conflict;
  QByteArray source;  // raw paths
  QByteArray target;
  QString message;  // plain text, for errors: what failed and why
  int error = 0;    // errno of an error
  bool sourceIsDir = false;
  bool targetIsDir = false;
  qint64 sourceSize = 0, targetSize = 0;
  qint64 sourceMtime = 0, targetMtime = 0;  // seconds since the epoch
  std::shared_ptr<AnswerSlot> slot;

  // Releases the waiting job with this answer.
  void Answer(FileOpAnswer answer, bool applyToAll = false) const {
    if (slot) slot->Answer({answer, applyToAll});
  }
};

struct FileOpProgress {
  qint64 filesDone = 0, filesTotal = 0;
  qint64 bytesDone = 0, bytesTotal = 0;
  double bytesPerSecond = 0;
  qint64 secondsLeft = -1;  // -1: not known yet
  qint64 elapsedMs = 0;
  QByteArray current;  // the item being worked on
};

struct FileOpResult {
  FileOpKind kind = FileOpKind::Copy;
  bool cancelled = false;
  QString refused;            // the operation was refused as a whole (copy into itself ...)
  QStringList errors;         // items that were skipped after an error, in plain words
  QList<QByteArray> created;  // Copy, Link, NewFolder: new items
  QList<std::pair<QByteArray, QByteArray>> moved;  // Move, Rename: from, to
  QList<TrashedItem> trashed;                      // Trash
  QList<QByteArray> restored;                      // Restore: the paths put back
  bool fromUndo = false;
  bool Ok() const { return !cancelled && refused.isEmpty() && errors.isEmpty(); }
};

Q_DECLARE_METATYPE(FileOpQuestion)
Q_DECLARE_METATYPE(FileOpProgress)
Q_DECLARE_METATYPE(FileOpResult)
