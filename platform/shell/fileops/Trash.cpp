#include "platform/shell/fileops/Trash.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/MountTable.h"
#include "platform/shell/fileops/FileOpContext.h"

namespace {

QByteArray InfoFile(const QByteArray& trashDir, const QByteArray& name) {
  return trashDir + "/info/" + name + ".trashinfo";
}

// A folder's name in directorysizes: percent-encoded, so that no blank or
// line break in it splits the line.
QByteArray EncodedName(const QByteArray& name) {
  return name.toPercentEncoding();
}

QByteArray ReadSmallFile(FileSystem& fs, const QByteArray& path) {
  const int fd = fs.OpenRead(path);
  if (fd < 0) return {};
  QByteArray all;
  char buf[16384];
  for (qint64 n; (n = fs.Read(fd, buf, sizeof buf)) > 0 && all.size() < (16 << 20);)
    all.append(buf, n);
  fs.Close(fd);
  return all;
}

}  // namespace

TrashCan::TrashCan(std::shared_ptr<FileSystem> fs, QByteArray homeTrash)
    : fs_(std::move(fs)), homeTrash_(homeTrash.isEmpty() ? HomeTrashPath() : homeTrash) {}

QByteArray TrashCan::HomeTrashPath() {
  QByteArray data = qgetenv("XDG_DATA_HOME");
  if (data.isEmpty() || !data.startsWith('/'))
    data = QFile::encodeName(QDir::homePath()) + "/.local/share";
  return CleanPath(data + "/Trash");
}

QByteArray TrashCan::InfoText(const QByteArray& path, const QDateTime& when) {
  return "[Trash Info]\nPath=" + path.toPercentEncoding("/") +
         "\nDeletionDate=" + when.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";
}

QByteArray TrashCan::DirectorySizeLine(qint64 bytes, qint64 infoMtime, const QByteArray& name) {
  return QByteArray::number(bytes) + ' ' + QByteArray::number(infoMtime) + ' ' + EncodedName(name) +
         '\n';
}

qint64 TrashCan::DiskUsage(const QByteArray& path) {
  struct stat st;
  if (fs_->Lstat(path, &st) != 0) return 0;
  qint64 bytes = qint64(st.st_blocks) * 512;
  if (!S_ISDIR(st.st_mode)) return bytes;
  QList<QByteArray> names;
  fs_->ListDir(path, &names);
  for (const QByteArray& name : names) bytes += DiskUsage(JoinPath(path, name));
  return bytes;
}

void TrashCan::UpdateDirectorySizes(const QByteArray& trashDir, const QByteArray& name,
                                    qint64 bytes, qint64 infoMtime) {
  const QByteArray file = trashDir + "/directorysizes";
  const QByteArray suffix = ' ' + EncodedName(name);
  QByteArray text;
  for (const QByteArray& line : ReadSmallFile(*fs_, file).split('\n'))
    if (!line.isEmpty() && !line.endsWith(suffix)) text += line + '\n';
  if (bytes >= 0) text += DirectorySizeLine(bytes, infoMtime, name);
  // Through a new file renamed over the old one: a reader never sees half.
  const QByteArray temp = file + ".hexapane-" + QByteArray::number(::getpid());
  fs_->Unlink(temp);
  const int fd = fs_->CreateExclusive(temp, 0600);
  if (fd < 0) return;
  const bool written = fs_->Write(fd, text.constData(), text.size()) == text.size();
  if (fs_->Close(fd) == 0 && written && fs_->Rename(temp, file, false) == 0) return;
  fs_->Unlink(temp);
}

bool TrashCan::ParseInfoPath(const QByteArray& text, QByteArray* path) {
  bool inSection = false;
  for (QByteArray line : text.split('\n')) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      inSection = line == "[Trash Info]";
    } else if (inSection && line.startsWith("Path=")) {
      *path = QByteArray::fromPercentEncoding(line.mid(5));
      return !path->isEmpty();
    }
  }
  return false;
}

int TrashCan::EnsureTrashDir(const QByteArray& dir) {
  // Made with 0700: other users must not read what one trashed.
  QByteArray made;
  for (const QByteArray& part : dir.split('/')) {
    if (part.isEmpty()) continue;
    made += '/' + part;
    const int r = fs_->Mkdir(made, 0700);
    if (r != 0 && r != -EEXIST) return r;
  }
  // A trash that is a link, or whose files/ or info/ is one, is no trash:
  // what went there would land wherever the link points.
  struct stat st;
  int r = fs_->Lstat(dir, &st);
  if (r != 0) return r;
  if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
  for (const char* sub : {"/files", "/info"}) {
    r = fs_->Mkdir(dir + sub, 0700);
    if (r != 0 && r != -EEXIST) return r;
    r = fs_->Lstat(dir + sub, &st);
    if (r != 0) return r;
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
  }
  return 0;
}

QByteArray TrashCan::TopDir(const QByteArray& path) {
  struct stat st;
  if (fs_->Lstat(path, &st) != 0) return {};
  // A bind mount has the device of the disk it shows, yet nothing renames
  // across its edge: a mount point ends the walk as a new device does.
  QSet<QByteArray> mountPoints;
  for (const MountEntry& m : ReadMounts()) mountPoints.insert(m.mountPoint);
  QByteArray top = path;
  while (top != "/" && !mountPoints.contains(top)) {
    const QByteArray parent = ParentPath(top);
    struct stat pst;
    if (fs_->Stat(parent, &pst) != 0 || pst.st_dev != st.st_dev) break;
    top = parent;
  }
  return top;
}

QByteArray TrashCan::TrashDirForTop(const QByteArray& topDir) {
  const QByteArray uid = QByteArray::number(uint(::getuid()));
  // An administrator's shared $topdir/.Trash: only when it is a real
  // sticky folder, so that no one can plant a link to elsewhere.
  const QByteArray shared = JoinPath(topDir, ".Trash");
  struct stat st;
  if (fs_->Lstat(shared, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const QByteArray dir = JoinPath(shared, uid);
    struct stat dst;
    if ((fs_->Lstat(dir, &dst) == -ENOENT || (S_ISDIR(dst.st_mode) && dst.st_uid == ::getuid())) &&
        EnsureTrashDir(dir) == 0)
      return dir;
  }
  const QByteArray own = JoinPath(topDir, ".Trash-" + uid);
  if (fs_->Lstat(own, &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())) return {};
  if (EnsureTrashDir(own) == 0) return own;
  return {};
}

int TrashCan::TrashInto(const QByteArray& trashDir, const QByteArray& path,
                        const QByteArray& infoPath, TrashedItem* item) {
  const QByteArray base = BaseName(path);
  struct stat st;
  const bool isDir = fs_->Lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
  const QByteArray text = InfoText(infoPath, QDateTime::currentDateTime());
  QByteArray name = base;
  for (int n = 2;; ++n) {
    const QByteArray info = InfoFile(trashDir, name);
    const int fd = fs_->CreateExclusive(info, 0600);
    if (fd == -EEXIST || (fd >= 0 && fs_->Lstat(trashDir + "/files/" + name, &st) == 0)) {
      // Taken (or a stale file without its info): the next number.
      if (fd >= 0) {
        fs_->Close(fd);
        fs_->Unlink(info);
      }
      name = NumberedName(base, n, isDir);
      continue;
    }
    if (fd < 0) return fd;
    qint64 w = fs_->Write(fd, text.constData(), text.size());
    const int closed = fs_->Close(fd);
    if (w != text.size() || closed != 0) {
      fs_->Unlink(info);
      return w < 0 ? int(w) : closed != 0 ? closed : -EIO;
    }
    const int r = fs_->Rename(path, trashDir + "/files/" + name, true);
    if (r != 0) {
      fs_->Unlink(info);
      if (r == -EEXIST) continue;
      return r;
    }
    *item = {path, trashDir, name};
    if (isDir) {
      struct stat ist {};
      fs_->Lstat(info, &ist);
      UpdateDirectorySizes(trashDir, name, DiskUsage(trashDir + "/files/" + name),
                           qint64(ist.st_mtim.tv_sec));
    }
    return 0;
  }
}

int TrashCan::Trash(const QByteArray& path, TrashedItem* item) {
  struct stat st;
  int r = fs_->Lstat(path, &st);
  if (r != 0) return r;
  // Never the trash itself, or a folder holding it.
  if (path == homeTrash_ || homeTrash_.startsWith(path + '/')) return -EINVAL;
  // Files of the home trash's disk go to the home trash or nowhere: a home
  // trash that is unusable (a link, a file) sends nothing to the top of the
  // disk instead.
  // (The home trash's disk is that of its nearest folder that exists: a new
  // account may have no ~/.local/share yet.)
  struct stat home;
  QByteArray above = ParentPath(homeTrash_);
  while (fs_->Stat(above, &home) != 0 && above != "/" && !above.isEmpty())
    above = ParentPath(above);
  const bool homeDisk = fs_->Stat(above, &home) == 0 && home.st_dev == st.st_dev;
  if (homeDisk) {
    if (const int unusable = EnsureTrashDir(homeTrash_); unusable != 0) return unusable;
    r = TrashInto(homeTrash_, path, path, item);
    if (r != -EXDEV) return r;
  }
  const QByteArray top = TopDir(ParentPath(path));
  if (top.isEmpty()) return -ENOENT;
  const QByteArray dir = TrashDirForTop(top);
  if (dir.isEmpty()) return -EXDEV;
  // Paths in a disk's own trash are relative to its top, so that they
  // still hold when the disk is mounted elsewhere.
  const QByteArray relative = top == "/" ? path.mid(1) : path.mid(top.size() + 1);
  return TrashInto(dir, path, relative, item);
}

bool TrashCan::CanTrash(const QByteArray& path) {
  struct stat st, home;
  if (fs_->Lstat(path, &st) != 0) return false;
  if (EnsureTrashDir(homeTrash_) == 0 && fs_->Stat(homeTrash_, &home) == 0 &&
      home.st_dev == st.st_dev)
    return true;
  const QByteArray top = TopDir(ParentPath(path));
  if (top.isEmpty()) return false;
  const uid_t me = ::getuid();
  const QByteArray uid = QByteArray::number(uint(me));
  const auto usable = [&](const QByteArray& dir, const QByteArray& parent) {
    struct stat d;
    const int r = fs_->Lstat(dir, &d);
    if (r == -ENOENT) return fs_->Access(parent, W_OK | X_OK) == 0;
    return r == 0 && S_ISDIR(d.st_mode) && d.st_uid == me && fs_->Access(dir, W_OK | X_OK) == 0;
  };
  const QByteArray shared = JoinPath(top, ".Trash");
  if (fs_->Lstat(shared, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
      usable(JoinPath(shared, uid), shared))
    return true;
  return usable(JoinPath(top, ".Trash-" + uid), top);
}

int TrashCan::ReadOriginalPath(const QByteArray& trashDir, const QByteArray& name,
                               QByteArray* path) {
  // Any program writes here: a regular file only (a FIFO would hold the
  // job), through no link (OpenRead follows none), of an info file's size.
  struct stat st;
  const QByteArray info = InfoFile(trashDir, name);
  if (const int r = fs_->Lstat(info, &st); r != 0) return r;
  if (!S_ISREG(st.st_mode) || st.st_size > 64 * 1024) return -EINVAL;
  const int fd = fs_->OpenRead(info);
  if (fd < 0) return fd;
  QByteArray text(64 * 1024, Qt::Uninitialized);
  const qint64 n = fs_->Read(fd, text.data(), text.size());
  fs_->Close(fd);
  if (n < 0) return int(n);
  text.truncate(n);
  QByteArray recorded;
  if (!ParseInfoPath(text, &recorded)) return -EINVAL;
  if (recorded.startsWith('/')) {
    *path = recorded;
  } else {
    // $topdir/.Trash-$uid or $topdir/.Trash/$uid.
    const QByteArray parent = ParentPath(trashDir);
    const QByteArray top = BaseName(trashDir).startsWith(".Trash-") ? parent : ParentPath(parent);
    *path = JoinPath(top, recorded);
  }
  return 0;
}

int TrashCan::Restore(const TrashedItem& item, const QByteArray& as, QByteArray* restoredTo) {
  QByteArray original = item.originalPath;
  if (original.isEmpty()) {
    const int r = ReadOriginalPath(item.trashDir, item.name, &original);
    if (r != 0) return r;
  }
  const QByteArray dir = ParentPath(original);
  const QByteArray target = as.isEmpty() ? original : JoinPath(dir, as);
  // Its folder may have gone meanwhile: make it again.
  struct stat st;
  if (fs_->Stat(dir, &st) == -ENOENT) {
    QByteArray made;
    for (const QByteArray& part : dir.split('/')) {
      if (part.isEmpty()) continue;
      made += '/' + part;
      fs_->Mkdir(made, 0755);
    }
  }
  const QByteArray trashed = item.trashDir + "/files/" + item.name;
  const bool isDir = fs_->Lstat(trashed, &st) == 0 && S_ISDIR(st.st_mode);
  const int r = fs_->Rename(trashed, target, true);
  if (r != 0) return r;
  fs_->Unlink(InfoFile(item.trashDir, item.name));
  if (isDir) UpdateDirectorySizes(item.trashDir, item.name, -1, 0);
  *restoredTo = target;
  return 0;
}
