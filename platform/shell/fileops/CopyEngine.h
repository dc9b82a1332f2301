#pragma once
// Copy, move and link of whole trees. Every file is written without a name
// in its destination folder (or, where the file system cannot, under a
// hidden temporary name) and named when it is complete, so that a cancel,
// a failure or a killed process never leaves a partial file under a real
// name. A file that changed while it
// was read is asked about (Retry, Skip), never placed torn. Sparse files
// keep their holes. A move within a disk is a rename; a move across disks
// copies faithfully (Metadata.h), and removes the sources of a top-level
// item only once the whole item is copied and flushed to its disk; a move
// stopped half-way (cancelled, or items skipped) removes the sources of
// what was copied whole, flushed first, and leaves the rest where it was,
// so that every file is whole on one side. What a Replace would overwrite
// goes to the trash (a rename on its own disk), so that undo brings it
// back; on a disk without a trash the question says that it goes for good.
// Links are copied as links, never followed. The folders that get
// temporaries are noted in a journal while the copy runs, so that the next
// start removes what a kill left behind (Temporaries.h).
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/shell/fileops/FileCopyLane.h"
#include "platform/shell/fileops/FileOpContext.h"
#include "platform/shell/fileops/Temporaries.h"
#include "platform/shell/fileops/Trash.h"

// Creates a new, empty file (owner-only unless `mode` says otherwise; the
// umask applies) under a hidden temporary name in `dir`, the name
// IsTemporaryName knows, noting `dir` in `journal` first; its descriptor,
// or -errno.
int CreateTemporaryFile(FileSystem& fs, const QByteArray& dir, QByteArray* path, mode_t mode = 0600,
                        temporaries::Journal* journal = nullptr);

class CopyEngine {
 public:
  CopyEngine(FileOpContext& ctx, FileOpKind kind, bool keepAll = false);
  void Run(const FileOpRequest& request);

  // The hidden name a file is written under before it is renamed into place.
  static bool IsTemporaryName(QByteArrayView name);

 private:
  // Queued: handed to the lane; how it went comes when it is drained.
  enum class Step { Done, Partial, Skipped, Cancelled, Raced, Queued };

  void RunItems(const FileOpRequest& request);
  bool Refused(const FileOpRequest& request, const std::vector<std::optional<struct stat>>& seen);
  void Count(const QByteArray& path, const struct stat& st, qint64* files, qint64* bytes);
  Step Transfer(const QByteArray& src, const struct stat& sst, const QByteArray& dstDir,
                QByteArray name, bool dstDirIsNew);
  Step TransferOnce(const QByteArray& src, const struct stat& sst, const QByteArray& dstDir,
                    QByteArray name, bool dstDirIsNew);
  Step MakeLink(const QByteArray& src, const QByteArray& dstDir);
  Step CopyDir(const QByteArray& src, const struct stat& sst, const QByteArray& target, bool merge);
  void FinishDir(const QByteArray& src, const struct stat& sst, const QByteArray& target);
  Step CopyFile(const QByteArray& src, const struct stat& sst, const QByteArray& target,
                bool replace);
  // A further name of a file copied before (a hard link among the sources):
  // linked to that copy. Nothing when it cannot be (the copy is gone).
  std::optional<Step> LinkToCopy(const struct stat& st, const QByteArray& target, bool replace);
  Step CopySymlink(const QByteArray& src, const struct stat& sst, const QByteArray& target,
                   bool replace);
  // Writes `linkTarget` as a link at `target` through a temporary name.
  Step PlaceSymlink(const QByteArray& linkTarget, const struct stat* st, const QByteArray& target,
                    bool replace, const QByteArray& src);
  Step RemoveSource(const QByteArray& src, bool isDir);
  // Renames `from` (a temporary, or a source) to `to`; with `replace`, what
  // is there goes to the trash first (for good only where no trash can be
  // had, as the question said). 0 or -errno (-EEXIST: the name was taken).
  int Place(const QByteArray& from, const QByteArray& to, bool replace);
  // The same for a file without a name (FileSystem::CreateAnonymous), which
  // is never placed where a Replace deletes for good.
  int PlaceAnonymous(int fd, const QByteArray& to, bool replace);
  // Sets what is at `to` aside in the trash, then `put`s the new item in
  // its place; puts the old one back when that fails.
  int Replacing(const QByteArray& to, const std::function<int()>& put);
  // Something is at `target`, on a disk without a trash.
  bool ReplacesForGood(const QByteArray& target);
  // Hands a small file to the lane; false when it is for the walk itself.
  bool Queue(const QByteArray& src, const struct stat& sst, const QByteArray& target,
             bool topLevel);
  // Takes back what the lane finished (waiting for one with `wait`), and
  // copies again, as any file, each that did not go.
  void TakeQueued(bool wait);
  void FinishQueued(const FileCopyLane::Done& done);
  // Waits for every file the lane has.
  void Drain();
  // The disk holding `path` (of device `dev`) has a trash.
  bool Trashable(const QByteArray& path, dev_t dev);

  // A move across disks: what is copied waits for the flush before its
  // source goes. Called after each top-level item when enough waits, and
  // at the end (also a cancelled one's).
  void NoteCopiedLeaf(const QByteArray& src, const QByteArray& target, qint64 bytes);
  void FinishMoves(bool force);

  // 0, -errno, or 1 when cancelled. The data of a sparse file only, its
  // holes left holes.
  int CopyData(int in, int out, const struct stat& st, qint64* copied);
  int CopyExtents(int in, int out, qint64 size, qint64* copied);
  // Up to `len` bytes (-1: to the end) from the current offsets.
  int CopyStream(int in, int out, qint64 len, qint64* copied);
  int CreateTemporary(const QByteArray& dir, QByteArray* path, mode_t mode);
  void SkipItem(const struct stat& st);

  FileOpContext& ctx_;
  FileOpKind kind_;
  bool move_;
  // Owner, setuid/setgid, extended attributes and hard links are kept: a
  // move, or a copy asked to keep everything.
  bool keep_;
  bool crossDevice_ = false;  // this top-level item moves by copying
  bool laneAllowed_;
  std::unique_ptr<FileCopyLane> lane_;
  struct Queued {
    QByteArray src, target;
    struct stat sst;
    bool topLevel = false;  // into a folder that was there (undo names it)
    bool cross = false;     // a move across disks: its source goes after the flush
    bool* partial = nullptr;
  };
  QHash<quint64, Queued> queued_;
  quint64 nextTag_ = 0;
  // The folder being filled: set when a file of it did not go.
  bool* partial_ = nullptr;
  bool cloneWorks_ = true;
  bool anonymousWorks_ = true;    // files without a name until whole (O_TMPFILE)
  qint64 rangeChunk_ = 16 << 20;  // what one copy_file_range asks for (CopyFiles.cpp)
  std::unique_ptr<char[]> buffer_;
  temporaries::Journal journal_;
  TrashCan trash_;
  QHash<dev_t, bool> trashable_;
  // Hard links: the copy of each source inode with more than one name.
  QHash<QPair<quint64, quint64>, QByteArray> linkedCopies_;

  // A move across disks, waiting for the flush: the largest items copied
  // whole (what the result names, so that undo moves them back), the
  // files and links whose sources go, the source folders to remove then
  // (deepest first), and the folders made that hold only part of theirs.
  struct Part {
    QByteArray src, target;
  };
  std::vector<Part> parts_;
  std::vector<QByteArray> copiedLeaves_, copiedDirs_, partialDirs_;
  QList<QByteArray> flushDirs_;  // a folder on each disk written to
  qint64 pendingBytes_ = 0;
};
