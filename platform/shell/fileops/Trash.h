#pragma once
// The freedesktop trash: $XDG_DATA_HOME/Trash for the home disk, and on
// other mounts $topdir/.Trash/$uid (when .Trash is a sticky folder, not a
// link) or $topdir/.Trash-$uid. An item goes to files/ and a
// .trashinfo file in info/ records where it came from (Path=, percent-
// encoded bytes) and when (DeletionDate=). The info file is made first,
// with O_EXCL, so that two programs trashing the same name never share it.
// Items are renamed into the trash, never copied: a disk without a usable
// trash folder gets an error, not a slow copy to another disk. A trashed
// folder's size on disk is noted in the trash's directorysizes, so that
// the trash's size is known without walking every folder in it.
#include <QByteArray>
#include <QDateTime>
#include <memory>

#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/fileops/FileSystem.h"

class TrashCan {
 public:
  // `homeTrash` empty: $XDG_DATA_HOME/Trash (~/.local/share/Trash).
  explicit TrashCan(std::shared_ptr<FileSystem> fs, QByteArray homeTrash = {});

  static QByteArray HomeTrashPath();
  const QByteArray& HomeTrash() const { return homeTrash_; }

  // Moves `path` to its trash; 0 or -errno (-EXDEV: its disk has none).
  int Trash(const QByteArray& path, TrashedItem* item);
  // True when `path` may go to a trash on its own disk: the home trash, or
  // one the disk has or may be given. Makes nothing but the home trash.
  bool CanTrash(const QByteArray& path);
  // Puts a trashed item back where it was (under `as` in that folder when
  // given); -EEXIST when the name is taken there.
  int Restore(const TrashedItem& item, const QByteArray& as, QByteArray* restoredTo);
  // The original path an info file records (for an item of `trashDir`).
  int ReadOriginalPath(const QByteArray& trashDir, const QByteArray& name, QByteArray* path);

  // The trash folder for an item on the disk mounted at `topDir`, made
  // when missing; "" when there is none that may be used.
  QByteArray TrashDirForTop(const QByteArray& topDir);
  // The mount point holding `path`: the highest folder on its device and
  // mount.
  QByteArray TopDir(const QByteArray& path);

  static QByteArray InfoText(const QByteArray& path, const QDateTime& when);
  // The directorysizes line of a folder: "<bytes> <info mtime> <name>".
  static QByteArray DirectorySizeLine(qint64 bytes, qint64 infoMtime, const QByteArray& name);
  // Path= of an info file, percent-decoded; false when there is none.
  static bool ParseInfoPath(const QByteArray& text, QByteArray* path);

 private:
  int EnsureTrashDir(const QByteArray& dir);
  int TrashInto(const QByteArray& trashDir, const QByteArray& path, const QByteArray& infoPath,
                TrashedItem* item);
  // Adds (bytes >= 0) or drops the directorysizes line of `name`.
  void UpdateDirectorySizes(const QByteArray& trashDir, const QByteArray& name, qint64 bytes,
                            qint64 infoMtime);
  // Bytes on disk of a tree, as du counts them (each inode once).
  qint64 DiskUsage(const QByteArray& path);

  std::shared_ptr<FileSystem> fs_;
  QByteArray homeTrash_;
};
