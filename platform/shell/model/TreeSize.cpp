/*
 * Adds up a folder tree on the calling thread, with a stack of folders instead of recursion, so
 * depth costs no call stack. Each folder popped is listed, its subfolders are pushed and its other
 * items counted. The totals gather in one TreeSize, which is also what `onProgress` receives.
 */
#include "platform/shell/model/TreeSize.h"

#include <sys/stat.h>

#include <QList>
#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileSystem.h"

namespace {

// Running totals reach the pane a few times a second: often enough to see
// a big tree grow, rarely enough to cost nothing.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

}  // namespace

TreeSize MeasureTree(FileSystem& fs, const QByteArray& path, const std::atomic<bool>& cancel,
                     const std::function<void(const TreeSize&)>& onProgress) {
  TreeSize size;
  struct stat root;
  if (fs.Lstat(path, &root) != 0) {
    size.unreadable = 1;
    size.complete = !cancel.load();
    return size;
  }
  size.isFolder = S_ISDIR(root.st_mode);
  // Anything but a folder ends here with all totals at zero; only isFolder and complete tell the
  // caller something.
  if (!size.isFolder) {
    size.complete = true;
    return size;
  }
  // Files with more than one link, seen once.
  std::set<std::pair<dev_t, ino_t>> linked;
  std::vector<QByteArray> folders{path};
  auto last = std::chrono::steady_clock::now();
  QList<QByteArray> names;
  while (!folders.empty()) {
    // Returning from inside the walk leaves `complete` false, which marks the totals as partial.
    if (cancel.load()) return size;
    const QByteArray dir = std::move(folders.back());
    folders.pop_back();
    names.clear();
    if (fs.ListDir(dir, &names) != 0) {
      ++size.unreadable;
      continue;
    }
    for (const QByteArray& name : names) {
      if (cancel.load()) return size;
      const QByteArray item = JoinPath(dir, name);
      struct stat st;
      if (fs.Lstat(item, &st) != 0) continue;  // gone meanwhile
      // Tested before anything is counted, so a mount point adds to otherDisks only, not to
      // folders.
      if (st.st_dev != root.st_dev) {
        ++size.otherDisks;
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        ++size.folders;
        folders.push_back(item);
        continue;
      }
      // Two names of one 10-byte file add 1 file and 10 bytes. Only items with several links enter
      // the set, which keeps it small.
      if (st.st_nlink > 1 && !S_ISDIR(st.st_mode) && !linked.insert({st.st_dev, st.st_ino}).second)
        continue;
      ++size.files;
      size.bytes += qint64(st.st_size);
    }
    if (onProgress) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= kProgressEvery) {
        last = now;
        onProgress(size);
      }
    }
  }
  size.complete = true;
  return size;
}
