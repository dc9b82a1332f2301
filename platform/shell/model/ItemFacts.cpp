/*
 * Reads the properties of a single item and adds up the size and counts of a selection, asking the
 * system directly. ReadItemFacts fills one record from lstat and the user and group databases.
 * MeasureItems handles each selected path itself and passes folders to AddTree, which recurses
 * through open descriptors and adds to one shared total. The cancel flag is polled at each entry,
 * and progress sees the running total along the way.
 */
#include "platform/shell/model/ItemFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

QString UserName(uid_t uid) {
  // The entry's strings live in this buffer, so the name is copied into a QString before it goes.
  // If the lookup fails or the entry doesn't fit, the number is shown instead.
  std::vector<char> buf(16384);
  struct passwd pw {
  }, *found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(uid);
}

QString GroupName(gid_t gid) {
  std::vector<char> buf(16384);
  struct group gr {
  }, *found = nullptr;
  if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
    return QString::fromLocal8Bit(found->gr_name);
  return QString::number(gid);
}

// Adds up a tree below an open folder: links are counted, not followed,
// and other file systems mounted inside are left out (like du -x).
void AddTree(int dirFd, dev_t dev, TPropertiesTotal& total, const std::atomic<bool>& cancel,
             const std::function<void()>& tick) {
  // On success the stream owns the descriptor and closedir closes it; only a failed call leaves it
  // to be closed by hand.
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    ++total.unreadable;
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    // Break, not return, so that the stream is still closed.
    if (cancel.load()) break;
    const char* n = e->d_name;
    // Following "." or ".." would recurse without end.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ++total.folders;
      // A mount point counts as a folder, but nothing inside it does.
      if (st.st_dev != dev) continue;
      // If the entry has become a link since fstatat, O_NOFOLLOW makes the open fail and it counts
      // as unreadable. Each level of depth keeps one descriptor open.
      const int sub = ::openat(::dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        ++total.unreadable;
        continue;
      }
      AddTree(sub, dev, total, cancel, tick);
    } else {
      ++total.files;
      // This is the file's length, not the disk blocks it takes up.
      total.bytes += st.st_size;
    }
    tick();
  }
  ::closedir(dir);
}

}  // namespace

TPropertiesFacts ReadItemFacts(const QByteArray& path) {
  TPropertiesFacts facts;
  struct stat st {};
  // A link is described itself, not its target, so a broken link still has facts.
  if (::lstat(path.constData(), &st) != 0) {
    facts.error = errno;
    return facts;
  }
  facts.size = st.st_size;
  facts.modified = st.st_mtim.tv_sec;
  facts.accessed = st.st_atim.tv_sec;
  facts.owner = UserName(st.st_uid);
  facts.group = GroupName(st.st_gid);
  facts.mode = st.st_mode;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> buf(4096);
    // readlink adds no terminating zero, so the length comes from its result; a target longer than
    // the buffer is cut off.
    const ssize_t n = ::readlink(path.constData(), buf.data(), buf.size());
    if (n > 0) facts.linkTarget = QByteArray(buf.data(), n);
  }
  return facts;
}

TPropertiesTotal MeasureItems(const QList<QByteArray>& paths, bool countTopFolders,
                              const std::atomic<bool>& cancel,
                              const std::function<void(const TPropertiesTotal&)>& progress) {
  TPropertiesTotal total;
  const auto tick = [&] {
    if (progress) progress(total);
  };
  for (const QByteArray& path : paths) {
    if (cancel.load()) return total;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) continue;
    // A selected link to a folder lands here too: it counts as one file and isn't entered.
    if (!S_ISDIR(st.st_mode)) {
      ++total.files;
      total.bytes += st.st_size;
      continue;
    }
    // For a folder holding two files and one empty subfolder, folders comes to 2 with the flag and
    // 1 without.
    if (countTopFolders) ++total.folders;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      ++total.unreadable;
      continue;
    }
    AddTree(fd, st.st_dev, total, cancel, tick);
  }
  // A cancel during the last tree also leaves the totals partial, so the flag is read once more
  // here.
  total.done = !cancel.load();
  return total;
}
