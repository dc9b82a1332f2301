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

enum class FileOpKind {
  Copy,
  Move,
  Link,
  Rename,
  Trash,
  Delete,
  NewItem,
  Restore,
  BatchRename,
  // Two folders made alike (SyncStep.cpp): items trashed, put back and
  // copied to given places, as one operation undone in one step.
  Sync,
  // Items packed into one new archive (CompressStep.cpp): newName in destDir.
  Compress,
};

// Who asked for an operation: the user, or the undo history taking one back
// (Undo) or doing it again (Redo).
enum class FileOpOrigin { User, Undo, Redo };

// What a new item is: a folder, an empty file, a file holding given bytes,
// a copy of a template file, or a symbolic link.
enum class NewItemKind { Folder, EmptyFile, Data, CopyOf, Link };

struct NewItemDetails {
  NewItemKind kind = NewItemKind::Folder;
  QByteArray name;          // the whole first name ("New Folder", "New Text Document.txt")
  QByteArray data;          // Data: the bytes
  QByteArray templatePath;  // CopyOf: the file to copy
  QByteArray linkTarget;    // Link: what the link points to
};

// What an item looked like when an operation left it. Undo and redo act on
// an item only while it still looks so: a file edited since is not moved or
// trashed behind the user's back.
struct ItemStamp {
  QByteArray path;
  quint64 dev = 0, ino = 0;
  qint64 size = 0;
  qint64 mtimeNs = 0;
  quint32 type = 0;  // the st_mode type bits
  // A folder: a digest of its tree (names, inodes, sizes, times), 0 when
  // the tree was too big to take one.
  quint64 tree = 0;
};

// A file that went to the trash: enough to put it back.
struct TrashedItem {
  QByteArray originalPath;
  QByteArray trashDir;  // the trash folder holding files/ and info/
  QByteArray name;      // its name in files/ (the info file is name + ".trashinfo")
};

struct FileOpRequest {
  FileOpKind kind = FileOpKind::Copy;
  QList<QByteArray> sources;  // absolute paths
  QByteArray destDir;         // Copy, Move, Link, NewItem: the folder to put them in
  QByteArray newName;         // Rename: the name to give
  NewItemDetails newItem;     // NewItem
  // Move back to explicit places (undo of a move): sources[i] -> targets[i].
  QList<QByteArray> targets;
  // Items to put back from the trash, once the rest is done. Trash and
  // Restore move their `sources` to the trash first: an undo of a Replace
  // trashes the new file, then puts the old one back, and its redo the
  // other way round. A move back puts back what its Replace trashed.
  QList<TrashedItem> restore;
  // Move: items moved to the trash before anything moves (a move that
  // replaced them, done again).
  QList<QByteArray> trashFirst;
  // Move back (undo): folders the move made that are to go once empty,
  // deepest first.
  QList<QByteArray> removeIfEmpty;
  // Copy: keep everything, as `cp -a` does: owner and group (when
  // permitted), setuid and setgid bits, extended attributes and ACLs, hard
  // links among the copied files. Otherwise a copy is new: the user's, its
  // mode masked by the umask, without setuid, setgid and sticky bits. A
  // move always keeps everything it may.
  bool keepAll = false;
  // BatchRename: sources[i] takes the name newNames[i] in its own folder.
  QList<QByteArray> newNames;
  // Sync: what goes to the trash first (items replaced or deleted), before
  // `restore` puts items back and sources[i] is copied to targets[i].
  QList<QByteArray> syncTrash;
  FileOpOrigin origin = FileOpOrigin::User;
  // Undo and redo: what the operation is about ("Copy of 3 items"), and how
  // the items it acts on must look; the operation is refused otherwise.
  QString label;
  QList<ItemStamp> expect;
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
  // Conflict: the existing file's disk has no trash, so a Replace deletes
  // it for good (said in `message`); otherwise it goes to the trash.
  bool replaceDeletes = false;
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
  // The paths made, moved away or to, or removed since the report before,
  // so that the folders on screen show them as they happen.
  QList<QByteArray> changed;
};

struct FileOpResult {
  FileOpKind kind = FileOpKind::Copy;
  bool cancelled = false;
  QString refused;            // the operation was refused as a whole (copy into itself ...)
  QStringList errors;         // items that were skipped after an error, in plain words
  QList<QByteArray> created;  // Copy, Link, NewItem: new items
  QList<std::pair<QByteArray, QByteArray>> moved;  // Move, Rename, BatchRename: from, to
  QList<TrashedItem> trashed;                      // Trash
  QList<QByteArray> restored;                      // Restore: the paths put back
  QList<QByteArray> removed;                       // Delete: what went for good
  // Copy, Move, Link: what stood at a target and went to the trash for a
  // Replace (undo puts it back).
  QList<TrashedItem> replaced;
  // Move: folders it made at the destination that hold only part of their
  // source (a move stopped half-way), deepest first.
  QList<QByteArray> madeDirs;
  // Copy and Move: the items (files, links) done and the items there were;
  // a move counts an item when its source is gone.
  qint64 itemsDone = 0, itemsTotal = 0;
  FileOpOrigin origin = FileOpOrigin::User;
  QString label;  // as the request's (undo and redo), else made from the result
  NewItemKind newItemKind = NewItemKind::Folder;  // NewItem
  // How the items that undoing this would act on look now (created, moved
  // to, trashed, restored), in that order.
  QList<ItemStamp> stamps;
  bool Ok() const { return !cancelled && refused.isEmpty() && errors.isEmpty(); }
};

Q_DECLARE_METATYPE(FileOpQuestion)
Q_DECLARE_METATYPE(FileOpProgress)
Q_DECLARE_METATYPE(FileOpResult)
