#pragma once
// What a folder holds, added up: the bytes of its files and how many items
// it has, all the way down. On a worker: it reads the whole tree.
//
// It stays on the folder's own disk (a folder on another mount, st_dev, is
// left out), counts a file with several hard links once (st_dev + st_ino),
// and never follows a symbolic link (a link counts as the small item it is).
#include <QByteArray>
#include <atomic>
#include <functional>

class FileSystem;

struct TreeSize {
  qint64 bytes = 0;       // the files' sizes (apparent, as the Size column shows them)
  qint64 files = 0;       // items inside that are not folders (links too)
  qint64 folders = 0;     // folders inside, not the folder itself
  qint64 unreadable = 0;  // folders that could not be read
  qint64 otherDisks = 0;  // mounts inside that were left out
  bool complete = false;  // the whole tree was read (not cancelled)
  bool isFolder = false;  // the path is a folder (not a link to one)

  qint64 Items() const { return files + folders; }
};

// Adds up the tree under `path` through `fs`. `cancel` is looked at between
// entries; a cancelled walk returns what it had, not complete. `onProgress`
// (if any) hears the running totals now and then while the walk goes on.
TreeSize MeasureTree(FileSystem& fs, const QByteArray& path, const std::atomic<bool>& cancel,
                     const std::function<void(const TreeSize&)>& onProgress = {});
