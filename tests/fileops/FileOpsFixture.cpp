/*
 * Builds file trees, reads them back and removes them by raw byte paths, and runs file operations
 * on them, with faults if wanted. MakeTree stamps entries with times derived from their relative
 * paths, and Snapshot turns a tree into a map that can be compared with another tree's. TFaultyFs
 * passes calls on to the real file system unless a fault applies; opening a source decides whether
 * the create and data faults hold for the calls that follow. RunOp calls the engine directly,
 * while Await waits for a queued operation's signals.
 */
#include "FileOpsFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"

namespace {

// A fixed time per path, so that a copy that takes "now" is seen.
struct timespec TimeFor(const QByteArray& rel) {
  struct timespec t {};
  // The seconds lie between 1500000000 and 1599999999 and follow from rel alone, so the same entry
  // under another root gets the same time. The nanoseconds are not zero, so a copy that drops them
  // shows up.
  t.tv_sec = 1500000000 + qHash(rel) % 100000000;
  t.tv_nsec = 123456789;
  return t;
}

void SetTimes(const QByteArray& path, const QByteArray& rel) {
  // Access and modification time are both set, on a link itself and not on its target, which need
  // not exist.
  const struct timespec times[2] = {TimeFor(rel), TimeFor(rel)};
  ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

void SnapshotInto(const QByteArray& root, const QByteArray& rel,
                  QMap<QByteArray, QByteArray>* out) {
  const QByteArray path = rel.isEmpty() ? root : root + '/' + rel;
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return;
  // A file with mode 0644 and second 1500000042 gives "644 1500000042.123456789 ", to which the
  // type letter and the content are added.
  QByteArray entry = QByteArray::number(st.st_mode & 07777, 8) + ' ' +
                     QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                     QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ';
  if (S_ISDIR(st.st_mode)) {
    // The root itself is left out, so two trees compare equal whatever the mode and time of their
    // top folders.
    if (!rel.isEmpty()) out->insert(rel, "d " + entry);
    for (const QByteArray& name : Names(path))
      SnapshotInto(root, rel.isEmpty() ? name : rel + '/' + name, out);
  } else if (S_ISLNK(st.st_mode)) {
    char buf[4096];
    // readlink adds no terminating zero, so the length has to come from n.
    const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
    // A link's own mode is always 0777; its time is kept anyway.
    out->insert(
        rel, "l " + QByteArray::number(qint64(st.st_mtim.tv_sec)) + ' ' + QByteArray(buf, int(n)));
  } else {
    out->insert(rel, "f " + entry + ReadFile(path));
  }
}

}  // namespace

// Raw calls: QFile would decode a name that is not UTF-8 lossily.
void WriteFile(const QByteArray& path, const QByteArray& content, int mode) {
  // The final mode is set by chmod after writing, because the umask would cut bits from a mode
  // given to open.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  QVERIFY2(fd >= 0, path.constData());
  QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
  ::close(fd);
  ::chmod(path.constData(), mode_t(mode));
}

QByteArray ReadFile(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  // This marker takes the place of the content, so a snapshot still completes when a file's mode
  // forbids reading.
  if (fd < 0) return "<unreadable>";
  QByteArray all;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, n);
  ::close(fd);
  return all;
}

void RemoveRaw(const QByteArray& path) {
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return;
  // lstat does not follow links, so a link to a folder is unlinked and the folder's contents stay.
  // A real folder first gets mode 0700, since without write and search permission its entries
  // could not be removed.
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.constData(), 0700);
    for (const QByteArray& name : Names(path)) RemoveRaw(path + '/' + name);
    ::rmdir(path.constData());
  } else {
    ::unlink(path.constData());
  }
}

// A link whose target is missing counts as existing.
bool Exists(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0;
}

// Lines read "d path [mode]", "f path [mode [content]]" or "l path target", with octal modes.
// Fields split at spaces, so a path cannot hold one, but content is joined again: "f a.txt 644
// hello world" writes "hello world". A folder's line must come before those of its contents, since
// mkdir makes one level.
void MakeTree(const QByteArray& root, const QStringList& lines) {
  QList<std::pair<QByteArray, QByteArray>> dirs;  // timed last, after their contents
  for (const QString& line : lines) {
    const QList<QByteArray> parts = line.toUtf8().split(' ');
    const QByteArray rel = parts.value(1);
    const QByteArray path = root + '/' + rel;
    if (parts[0] == "d") {
      ::mkdir(path.constData(), 0700);
      dirs.append({path, rel});
      // The mode holds from here on, so unless run as root, a folder without write permission
      // takes no entries from later lines.
      if (parts.size() > 2) ::chmod(path.constData(), mode_t(parts[2].toInt(nullptr, 8)));
    } else if (parts[0] == "f") {
      WriteFile(path, parts.mid(3).join(' '), parts.value(2, "644").toInt(nullptr, 8));
      SetTimes(path, rel);
    } else if (parts[0] == "l") {
      QVERIFY(::symlink(parts.value(2).constData(), path.constData()) == 0);
      SetTimes(path, rel);
    }
  }
  // Creating an entry sets its parent's modification time to now, so folder times would be lost if
  // set in the loop above.
  for (auto it = dirs.crbegin(); it != dirs.crend(); ++it) SetTimes(it->first, it->second);
}

QMap<QByteArray, QByteArray> Snapshot(const QByteArray& root) {
  QMap<QByteArray, QByteArray> out;
  SnapshotInto(root, {}, &out);
  return out;
}

QList<QByteArray> Names(const QByteArray& dir) {
  QList<QByteArray> names;
  RealFileSystem()->ListDir(dir, &names);
  // Sorted, because the order in which a folder lists its entries is not fixed.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<FileOpReply> TTestAnswerer::operator()(const FileOpQuestion& q) {
  std::lock_guard lock(mutex_);
  asked_.append(q);
  // With no replies given the operation is cancelled, but the question has already been recorded.
  if (replies_.isEmpty()) return FileOpReply{FileOpAnswer::Cancel, false};
  // The last reply stays and repeats: with two replies, the first question gets the first and all
  // later ones the second.
  return replies_.size() > 1 ? replies_.takeFirst() : replies_.first();
}

QList<FileOpQuestion> TTestAnswerer::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

QByteArray TestHomeTrash() {
  // Both statics are made at the first call, so the whole test program shares one trash path. The
  // Trash folder itself is not created here.
  static QTemporaryDir home;  // removed as the test program exits
  static const QByteArray trash = QFile::encodeName(home.path()) + "/Trash";
  return trash;
}

FileOpResult RunOp(const FileOpRequest& request, TTestAnswerer& answerer,
                   std::shared_ptr<FileSystem> fs, JobControl* control, QByteArray homeTrash) {
  FileOpEnv env;
  env.fs = std::move(fs);
  env.control = control;
  // The answerer is captured by reference, so its record of questions can be read by the caller
  // after the run.
  env.ask = [&answerer](const FileOpQuestion& q) { return answerer(q); };
  env.homeTrash = homeTrash.isEmpty() ? TestHomeTrash() : homeTrash;
  return RunFileOperation(request, env);
}

FileOpRequest MakeRequest(FileOpKind kind, const QList<QByteArray>& sources,
                          const QByteArray& destDir) {
  FileOpRequest r;
  r.kind = kind;
  r.sources = sources;
  r.destDir = destDir;
  return r;
}

int TFaultyFs::OpenRead(const QByteArray& path) {
  // The engine opens a source, then makes its copy: faults follow the source.
  armed_ = faultName.isEmpty() || BaseName(path) == faultName;
  // The count restarts with each opened source, so failAfterBytes limits one file and not the
  // whole operation.
  bytes_ = 0;
  return FileSystem::OpenRead(path);
}

int TFaultyFs::CreateExclusive(const QByteArray& path, mode_t mode) {
  ++creates;
  if (denyCreate && armed_) return -createError;
  return FileSystem::CreateExclusive(path, mode);
}

int TFaultyFs::CreateAnonymous(const QByteArray& dir, mode_t mode) {
  // Returned before counting, so a named file created instead counts as one creation and not two.
  if (!anonymousFiles) return -EOPNOTSUPP;
  ++creates;
  if (denyCreate && armed_) return -createError;
  return FileSystem::CreateAnonymous(dir, mode);
}

// No sharing of blocks here: every byte goes through the counted calls.
int TFaultyFs::CloneFile(int, int) {
  return -EOPNOTSUPP;
}

// Checks the bytes about to be moved and fails the whole call, not part of it. With a limit of 3
// MiB and steps of 1 MiB, three steps pass and the fourth, which would reach 4 MiB, returns the
// error. A negative limit means none.
qint64 TFaultyFs::Account(qint64 n) {
  const qint64 limit = failAfterBytes.load();
  if (armed_ && limit >= 0 && bytes_.load() + n > limit) return -dataError.load();
  return n;
}

qint64 TFaultyFs::CopyRange(int in, int out, qint64 len) {
  // Small steps, so that a fault or a cancel lands mid-file.
  len = std::min<qint64>(len, 1 << 20);
  if (const qint64 r = Account(len); r < 0) return r;
  const qint64 n = FileSystem::CopyRange(in, out, len);
  // Account was asked about the planned length; the count grows by what was really moved, which
  // can be less near the end of a file.
  if (n > 0) bytes_ += n;
  if (onData && n > 0) onData(bytes_.load());
  return n;
}

qint64 TFaultyFs::Write(int fd, const char* buf, qint64 len) {
  if (const qint64 r = Account(len); r < 0) return r;
  const qint64 n = FileSystem::Write(fd, buf, len);
  if (n > 0) bytes_ += n;
  if (onData && n > 0) onData(bytes_.load());
  return n;
}

bool TFaultyFs::OnOtherDisk(const QByteArray& path) const {
  // The added slash keeps siblings apart: "/t/disk" covers "/t/disk/a" but not "/t/disk2".
  return !otherDisk.isEmpty() && (path == otherDisk || path.startsWith(otherDisk + '/'));
}

int TFaultyFs::Lstat(const QByteArray& path, struct stat* st) {
  const int r = FileSystem::Lstat(path, st);
  // Flipping the same bits each time gives a device number that differs from the real one but is
  // shared by entries under otherDisk that share a real device.
  if (r == 0 && OnOtherDisk(path)) st->st_dev ^= 0x5a5a;
  return r;
}

int TFaultyFs::Stat(const QByteArray& path, struct stat* st) {
  const int r = FileSystem::Stat(path, st);
  if (r == 0 && OnOtherDisk(path)) st->st_dev ^= 0x5a5a;
  return r;
}

int TFaultyFs::HardLink(const QByteArray& from, const QByteArray& to) {
  if (OnOtherDisk(from) != OnOtherDisk(to)) return -EXDEV;
  return FileSystem::HardLink(from, to);
}

int TFaultyFs::Rename(const QByteArray& from, const QByteArray& to, bool noReplace) {
  ++renames;
  // Renames from the engine's temporary names still go through, so a copy made in place of the
  // refused move can get its final name.
  if (otherDevice && !CopyEngine::IsTemporaryName(BaseName(from))) return -EXDEV;
  if (OnOtherDisk(from) != OnOtherDisk(to)) return -EXDEV;
  return FileSystem::Rename(from, to, noReplace);
}

int TFaultyFs::SyncFs(const QByteArray& path) {
  if (onSync) onSync();
  return FileSystem::SyncFs(path);
}

int TFaultyFs::Fchown(int fd, uid_t uid, gid_t gid) {
  // EPERM is what the kernel answers when an unprivileged user gives a file to another owner.
  return refuseChown ? -EPERM : FileSystem::Fchown(fd, uid, gid);
}

int TFaultyFs::Lchown(const QByteArray& path, uid_t uid, gid_t gid) {
  return refuseChown ? -EPERM : FileSystem::Lchown(path, uid, gid);
}

FileOpResult Await(FileOperations& ops, quint64 id, FileOpAnswer answer) {
  FileOpResult result;
  bool done = false;
  // The question's id is ignored, so questions of other operations on the same object get this
  // answer too.
  auto q = QObject::connect(&ops, &FileOperations::questionAsked,
                            [answer](quint64, const FileOpQuestion& question) {
                              // Passing Cancel says that no question is expected, so one that
                              // comes is reported before it is answered.
                              if (answer == FileOpAnswer::Cancel)
                                qWarning("unexpected question: %s", qPrintable(question.message));
                              question.Answer(answer);
                            });
  auto c = QObject::connect(&ops, &FileOperations::finished,
                            [&](quint64 finishedId, const FileOpResult& r) {
                              // Other operations may finish during the wait; their results must
                              // not be taken for this one's.
                              if (finishedId != id) return;
                              result = r;
                              done = true;
                            });
  // An id of 0 is not waited for: it warns at once, and the result stays default-made, as after a
  // timeout.
  if (id == 0 || !QTest::qWaitFor([&] { return done; }, 10000))
    qWarning("operation %llu did not end", id);
  // The slot writes to locals of this function, so it must be disconnected before they go away.
  QObject::disconnect(c);
  QObject::disconnect(q);
  return result;
}
