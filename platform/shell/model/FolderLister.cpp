/*
 * Turns directories, the Desktop's own entries and mounted volumes into FolderItem rows whose name
 * bytes live in a NameStore supplied by the caller. ListDirectory reads a directory entry by
 * entry, has StatEntry fill each row, then drops it, sets it apart or numbers it into the output.
 * The hidden names it consults come from its caller, so a ".hidden" file has to be read and parsed
 * beforehand. Errors travel as errno values plus kEntriesDenied, which ListingErrorMessage puts
 * into words.
 */
#include "platform/shell/model/FolderLister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/OwnFile.h"
#include "platform/shell/core/VisibleName.h"

namespace {
// Atomic because a test may set it on one thread while a listing reads it on another. It stays in
// force until set back to 0.
std::atomic<int> entryStatFailure{0};
}  // namespace

void SetEntryStatFailureForTesting(int error) {
  entryStatFailure = error;
}

// On false, errno holds the reason and neither `item` nor `names` has been touched.
bool StatEntry(int dirFd, const char* name, NameStore& names, FolderItem& item) {
  struct stat st {};
  if (const int injected = entryStatFailure.load(std::memory_order_relaxed)) {
    errno = injected;
    return false;
  }
  // Looks at the link itself first, so that links are recognised and a dangling one still counts
  // as an entry.
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  quint8 flags = 0;
  if (S_ISLNK(st.st_mode)) {
    flags |= FolderItem::IsLink;
    struct stat target {};
    // Following the link this time, a failure still yields a row: it keeps the link's own size,
    // time and mode.
    if (::fstatat(dirFd, name, &target, 0) == 0) {
      st = target;
    } else {
      flags |= FolderItem::BrokenLink;
    }
  }
  if (S_ISDIR(st.st_mode)) flags |= FolderItem::IsDir;
  if (name[0] == '.') flags |= FolderItem::Hidden;
  const size_t len = std::strlen(name);
  item.name = names.Add(QByteArrayView(name, qsizetype(len)));
  item.nameLen = quint16(len);
  item.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
  // Milliseconds since the epoch: 12 s and 345678901 ns give 12345.
  item.mtime = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  item.mode = st.st_mode;
  item.flags = flags;
  item.type = FolderItem::kNoType;
  return true;
}

HiddenNames ReadHiddenNames(const QByteArray& dir) {
  HiddenNames hidden;
  if (dir.isEmpty()) return hidden;
  // A list of names, not a place for data: one past 1 MiB is no list. A
  // link named ".hidden" is not followed (it may point anywhere, a device
  // among them), nor is anything but a regular file read.
  const std::optional<QByteArray> content = ReadOwnFile(dir + "/.hidden", 1 << 20);
  // A file that is missing or refused hides nothing.
  if (!content) return hidden;
  return ParseHiddenNames(*content);
}

// Splits at line feeds and drops one trailing carriage return, so "a\r\n\nb/c\nd" yields "a" and
// "d". Spaces are kept as part of a name.
HiddenNames ParseHiddenNames(QByteArrayView text) {
  HiddenNames hidden;
  for (const QByteArray& line : text.toByteArray().split('\n')) {
    const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
    if (!name.isEmpty() && !name.contains('/') && !name.contains('\0')) hidden.insert(name);
  }
  return hidden;
}

int ListDirectory(const QByteArray& path, const ListOptions& options, NameStore& names,
                  FolderRows& out, const std::atomic<bool>& cancel,
                  const std::function<void()>& progress, const HiddenNames* hiddenNames,
                  FolderRows* apart) {
  const int fd = OpenDirectory(path);
  if (fd < 0) return errno;
  // From here the stream owns `fd`: closedir closes it, while the loop still uses it to look at
  // entries.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    // Saved first, since close may overwrite errno.
    const int e = errno;
    ::close(fd);
    return e;
  }
  int error = 0;
  quint32 seq = quint32(out.size());
  unsigned sinceCheck = 0;
  // Entries that readdir names but that cannot be looked at: a folder that
  // may be read but not entered (no execute permission) lists nothing.
  size_t unreadable = 0;
  int unreadableError = 0;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) {
      error = errno;
      break;
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    // Dot names are dropped before the stat, which saves a system call for each.
    if (n[0] == '.' && !options.hidden) continue;
    FolderItem item;
    if (!StatEntry(fd, n, names, item)) {
      // Gone since readdir is no error; anything else is remembered.
      if (errno != ENOENT) {
        ++unreadable;
        unreadableError = errno;
      }
      continue;
    }
    if (!(item.IsFolder() ? options.folders : options.nonFolders)) continue;
    if (hiddenNames && !hiddenNames->isEmpty() && hiddenNames->contains(QByteArray(n)))
      item.flags |= FolderItem::Hidden;
    // Catches names from `hiddenNames`, as unwanted dot names are already gone. Without `apart`, a
    // hidden item falls through into `out`, still flagged.
    if (item.Has(FolderItem::Hidden) && !options.hidden) continue;
    if (item.Has(FolderItem::Hidden) && !options.showHidden && apart) {
      apart->push_back(item);
      continue;
    }
    // Counted separately from out.size(), because `progress` may take rows out of `out` while
    // numbering must go on.
    item.seq = seq++;
    // Grow by a quarter, not double: a big folder's rows are held here and
    // in the model at once, and the slack of a doubled vector is memory
    // no one uses.
    if (out.size() == out.capacity())
      out.reserve(std::max<size_t>(1024, out.size() + out.size() / 4));
    out.push_back(item);
    if (++sinceCheck == 64) {
      sinceCheck = 0;
      // Rows listed before the cancel stay in `out`.
      if (cancel.load(std::memory_order_relaxed)) {
        error = ECANCELED;
        break;
      }
      // Runs after every 64 rows added; a last group of fewer gets no call, so the caller must
      // pick those up itself.
      if (progress) progress();
    }
  }
  ::closedir(dir);
  // A read error or a cancel takes precedence over refused entries.
  if (error == 0 && unreadable > 0 && (unreadableError == EACCES || unreadableError == EPERM)) {
    return kEntriesDenied;
  }
  return error;
}

void AddDesktopItems(NameStore& names, FolderRows& out) {
  for (const auto& [name, flag] : {std::pair{"Home", FolderItem::VirtualHome},
                                   std::pair{"Computer", FolderItem::VirtualComputer}}) {
    FolderItem item;
    item.name = names.Add(name);
    item.nameLen = quint16(std::strlen(name));
    item.flags = flag;
    // Numbered by position, so these rows continue whatever `out` already holds.
    item.seq = quint32(out.size());
    out.push_back(item);
  }
}

// Volume rows reuse the file fields: size is the total bytes, mtime the free bytes and mode the
// index in `volumes`. Code must test the Volume flag before reading them as file details, and the
// index holds only while that vector keeps its order.
void AddVolumeItems(const std::vector<VolumeInfo>& volumes, NameStore& names, FolderRows& out) {
  for (size_t i = 0; i < volumes.size(); ++i) {
    const VolumeInfo& v = volumes[i];
    FolderItem item;
    item.name = names.Add(v.mountPoint);
    item.nameLen = quint16(v.mountPoint.size());
    item.flags = FolderItem::Volume;
    item.mode = quint32(i);
    item.size = v.bytesTotal;
    item.mtime = v.bytesFree;
    item.seq = quint32(out.size());
    out.push_back(item);
  }
}

QString ListingErrorMessage(const QString& path, int error) {
  const QString folder = ShownInMessage(path);
  switch (error) {
    case kEntriesDenied:
      return QStringLiteral(
                 "The items of the folder '%1' cannot be shown: permission denied (the folder "
                 "may be read but not entered).")
          .arg(folder);
    case ENAMETOOLONG:
      return QStringLiteral("The path of the folder '%1' is too long.").arg(folder);
    case EINVAL:
      return QStringLiteral("'%1' is not a valid folder path.").arg(folder);
    case ENOENT:
      return QStringLiteral("The folder '%1' does not exist.").arg(folder);
    case ENOTDIR:
      return QStringLiteral("'%1' is not a folder.").arg(folder);
    case EACCES:
    case EPERM:
      return QStringLiteral("Access to the folder '%1' is denied.").arg(folder);
    default:
      // Both texts go in through one arg call, so a "%2" within the folder's name is not taken for
      // a placeholder.
      return QStringLiteral("The folder '%1' cannot be read: %2.")
          .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
  }
}
