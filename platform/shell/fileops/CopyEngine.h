#pragma once
// Copy, move and link of whole trees. Every file is written under a hidden
// temporary name in its destination folder and renamed into place when it
// is complete, so that a cancel, a failure or a killed process never
// leaves a partial file under a real name. A move within a disk is a
// rename; a move across disks copies, flushes, and only then removes the
// source. Links are copied as links, never followed. The folders that get
// temporaries are noted in a journal while the copy runs, so that the next
// start removes what a kill left behind (Temporaries.h).
#include <memory>

#include "platform/shell/fileops/FileOpContext.h"
#include "platform/shell/fileops/Temporaries.h"

// Creates a new, empty file (owner-only unless `mode` says otherwise; the
// umask applies) under a hidden temporary name in `dir`, the name
// IsTemporaryName knows, noting `dir` in `journal` first; its descriptor,
// or -errno.
int CreateTemporaryFile(FileSystem& fs, const QByteArray& dir, QByteArray* path, mode_t mode = 0600,
                        temporaries::Journal* journal = nullptr);

class CopyEngine {
 public:
  CopyEngine(FileOpContext& ctx, FileOpKind kind);
  void Run(const FileOpRequest& request);

  // The hidden name a file is written under before it is renamed into place.
  static bool IsTemporaryName(QByteArrayView name);

 private:
  enum class Step { Done, Partial, Skipped, Cancelled, Raced };

  bool Refused(const FileOpRequest& request);
  void Count(const QByteArray& path, const struct stat& st, qint64* files, qint64* bytes);
  Step Transfer(const QByteArray& src, const struct stat& sst, const QByteArray& dstDir,
                QByteArray name, bool dstDirIsNew);
  Step TransferOnce(const QByteArray& src, const struct stat& sst, const QByteArray& dstDir,
                    QByteArray name, bool dstDirIsNew);
  Step MakeLink(const QByteArray& src, const QByteArray& dstDir);
  Step CopyDir(const QByteArray& src, const struct stat& sst, const QByteArray& target, bool merge);
  Step CopyFile(const QByteArray& src, const struct stat& sst, const QByteArray& target,
                bool replace);
  Step CopySymlink(const QByteArray& src, const struct stat& sst, const QByteArray& target,
                   bool replace);
  // Writes `linkTarget` as a link at `target` through a temporary name.
  Step PlaceSymlink(const QByteArray& linkTarget, const struct stat* times,
                    const QByteArray& target, bool replace, const QByteArray& src);
  Step RemoveSource(const QByteArray& src, bool isDir);
  // 0, -errno, or 1 when cancelled.
  int CopyData(int in, int out, qint64 size, qint64* copied);
  int CreateTemporary(const QByteArray& dir, QByteArray* path);
  void SkipItem(const struct stat& st);

  FileOpContext& ctx_;
  FileOpKind kind_;
  bool move_;
  bool crossDevice_ = false;  // a move that copies: flush before removing
  bool cloneWorks_ = true;
  std::unique_ptr<char[]> buffer_;
  temporaries::Journal journal_;
};
