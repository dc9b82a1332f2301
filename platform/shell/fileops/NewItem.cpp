/*
 * Creates a folder, an empty file, a symbolic link or a file with content under the first free
 * name of the series "name", "name (2)" and so on. StartNewItemJob runs CreateNewItem on a worker,
 * which hands the request to Creation::Run. Folders, empty files and links are made directly under
 * the final name by Exclusive. Content is first written to a temporary file by WithContent and
 * then named, with InPlace as the last resort. A name counts as taken when the system call itself
 * reports EEXIST, never through an earlier look, so another program taking the name meanwhile
 * loses nothing. The calls that create, write and name the item go through a NewItemCalls table,
 * which the request can replace.
 */
#include "platform/shell/fileops/NewItem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "platform/shell/core/FileName.h"

namespace {

// A folder holding this many items of one name is full enough: give up
// rather than try names for ever.
constexpr int kMostNumbers = 9999;
// Also the interval at which copying a template notices a cancel.
constexpr size_t kChunk = 256 * 1024;

QString Tr(const char* text) {
  return QCoreApplication::translate("NewItem", text);
}

int SysMkdir(const char* p, unsigned m) {
  return ::mkdir(p, mode_t(m));
}
// The system's open takes a variable argument list, so its address does not fit a function pointer
// with three fixed parameters.
int SysOpen(const char* p, int f, unsigned m) {
  return ::open(p, f, mode_t(m));
}
long SysWrite(int fd, const void* d, unsigned long n) {
  return long(::write(fd, d, n));
}
int SysClose(int fd) {
  return ::close(fd);
}
int SysRenameNoReplace(const char* a, const char* b) {
  return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);
}
int SysLink(const char* a, const char* b) {
  return ::link(a, b);
}
int SysSymlink(const char* t, const char* p) {
  return ::symlink(t, p);
}
int SysUnlink(const char* p) {
  return ::unlink(p);
}

// Why creating `name` in `folder` failed, in the user's words.
QString Describe(int err, const QString& folder, const QString& name) {
  // Both texts go into one arg call, which fills the places in a single pass; a name that itself
  // contains "%1" is therefore shown as it is. The name comes first in the ENAMETOOLONG and
  // default sentences.
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return Tr("There is not enough free space in “%1” to create “%2”.").arg(folder, name);
    case EROFS:
      return Tr("“%1” is on a read-only file system: “%2” was not created.").arg(folder, name);
    case EACCES:
    case EPERM:
      return Tr("You may not create items in “%1”: “%2” was not created.").arg(folder, name);
    case ENOENT:
    case ENOTDIR:
      return Tr("The folder “%1” does not exist: “%2” was not created.").arg(folder, name);
    case ENAMETOOLONG:
      return Tr("The name “%1” is too long for the file system of “%2”.").arg(name, folder);
    case EINVAL:
    case EILSEQ:
      return Tr("The file system of “%1” does not accept the name “%2”.").arg(folder, name);
    case EMLINK:
      return Tr("“%1” holds as many folders as its file system allows: “%2” was not created.")
          .arg(folder, name);
    default:
      return Tr("“%1” could not be created in “%2”: %3.")
          .arg(name, folder, QString::fromLocal8Bit(strerror(err)));
  }
}

// Length is not checked here; a name too long comes back from the file system as ENAMETOOLONG and
// is put into words by Describe.
QString CheckName(const QString& name) {
  if (name.isEmpty()) return Tr("A new item needs a name.");
  if (name.contains(u'/') || name.contains(QChar(0)))
    return Tr("“%1” cannot be a name: a name cannot contain “/”.").arg(name);
  if (name == u"." || name == u"..") return Tr("“%1” is not allowed as a name.").arg(name);
  return {};
}

// Where the bytes of a new file come from: a template file or given bytes.
class Content {
 public:
  Content(const NewItemRequest& r) : data_(r.data) {
    if (r.op == NewItemOp::CopyOfFile) {
      // A constructor cannot return the failure, so it is kept for OpenError, which WithContent
      // asks before writing anything.
      fd_ = ::open(r.source.constData(), O_RDONLY | O_CLOEXEC);
      openError_ = fd_ < 0 ? errno : 0;
    }
  }
  ~Content() {
    if (fd_ >= 0) ::close(fd_);
  }
  int OpenError() const { return openError_; }

  // Writes everything to `out` from the start; 0, or the errno of the
  // failure; -1 when cancelled. A read error is reported as readError.
  int WriteTo(int out, const NewItemCalls& calls, const std::atomic<bool>& cancelled,
              bool* readError) {
    *readError = false;
    // Without a descriptor the given bytes are the content. A template that failed to open never
    // gets here, as WithContent has already stopped. This branch does not look at `cancelled`.
    if (fd_ < 0) return WriteAll(out, data_.constData(), size_t(data_.size()), calls);
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (off_t offset = 0;;) {
      if (cancelled.load()) return -1;
      // Reads at an explicit offset rather than the file's own position, so a second WriteTo on
      // the same Content starts from the beginning again. InPlace depends on that. A 600 KiB
      // template takes reads of 256, 256 and 88 KiB, then one of 0 that ends the loop.
      const ssize_t n = ::pread(fd_, buf.get(), kChunk, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *readError = true;
        return errno;
      }
      if (n == 0) return 0;
      if (const int err = WriteAll(out, buf.get(), size_t(n), calls)) return err;
      offset += n;
    }
  }

 private:
  static int WriteAll(int out, const char* p, size_t n, const NewItemCalls& calls) {
    while (n > 0) {
      const long w = calls.write(out, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      // Without this, a write that takes nothing and reports no error would repeat for ever.
      if (w == 0) return ENOSPC;
      // A write may take only part: after 10 of 25 bytes the next one starts at byte 10 with 15
      // left.
      p += w, n -= size_t(w);
    }
    return 0;
  }

  int fd_ = -1;
  int openError_ = 0;
  QByteArray data_;
};

// Carries out one request. It holds references to the request, the cancel flag and the call table,
// so all three must outlive it.
class Creation {
 public:
  Creation(const NewItemRequest& r, const std::atomic<bool>& cancelled)
      : r_(r),
        calls_(r.calls ? *r.calls : NewItemCalls::System()),
        cancelled_(cancelled),
        folderText_(DecodeFileName(r.folder)) {}

  NewItemResult Run() {
    const QString first = NumberedName(r_.baseName, r_.extension, 1);
    // Checking the unnumbered name is enough, as later ones only put " (2)" or the like between
    // the same two parts.
    if (QString problem = CheckName(first); !problem.isEmpty()) return Failed(problem);
    switch (r_.op) {
      case NewItemOp::Folder:
        // The modes 0777 here and 0666 for files are upper limits, which the kernel reduces by the
        // umask.
        return Exclusive([this](const char* p) { return calls_.mkdir(p, 0777); });
      case NewItemOp::EmptyFile:
        return Exclusive([this](const char* p) {
          const int fd = calls_.open(p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
          if (fd < 0) return -1;
          if (calls_.close(fd) == 0) return 0;
          // Exclusive reads errno after this function returns, so the cause has to survive the
          // unlink.
          const int err = errno;
          calls_.unlink(p);
          errno = err;
          return -1;
        });
      case NewItemOp::SymbolicLink:
        if (r_.target.isEmpty()) return Failed(Tr("A link needs a target."));
        // The target is stored as given and not looked up, so a link to something that does not
        // exist is created as well.
        return Exclusive(
            [this](const char* p) { return calls_.symlink(r_.target.constData(), p); });
      case NewItemOp::CopyOfFile:
      case NewItemOp::Data:
        return WithContent();
    }
    return Failed(Describe(EINVAL, folderText_, first));
  }

 private:
  QByteArray PathFor(int n) const {
    return JoinPath(r_.folder, EncodeFileName(NumberedName(r_.baseName, r_.extension, n)));
  }
  QString NameFor(int n) const { return NumberedName(r_.baseName, r_.extension, n); }

  NewItemResult Failed(const QString& error) const {
    NewItemResult result;
    result.error = error;
    return result;
  }
  NewItemResult Done(const QByteArray& path) const {
    NewItemResult result;
    result.path = path;
    return result;
  }
  NewItemResult Cancelled() const {
    NewItemResult result;
    result.cancelled = true;
    return result;
  }

  // Tries "name", "name (2)" ... with `create`, which fails with EEXIST for
  // a name that is taken.
  template <class F>
  NewItemResult Exclusive(F create) {
    // `create` must return 0 on success, or leave the cause in errno. Only EEXIST leads to the
    // next number; any other error would meet the next name too and ends the search.
    for (int n = 1; n <= kMostNumbers; ++n) {
      if (cancelled_.load()) return Cancelled();
      const QByteArray path = PathFor(n);
      if (create(path.constData()) == 0) return Done(path);
      if (errno != EEXIST) return Failed(Describe(errno, folderText_, NameFor(n)));
    }
    return Failed(Tr("“%1” holds too many items named “%2”.").arg(folderText_, NameFor(1)));
  }

  NewItemResult WithContent() {
    Content content(r_);
    if (const int err = content.OpenError()) {
      return Failed(Tr("The template “%1” could not be read: %2.")
                        .arg(DecodeFileName(r_.source), QString::fromLocal8Bit(strerror(err))));
    }
    // Written under a hidden temporary name, then given its name by a rename
    // that refuses to replace anything.
    QByteArray temp;
    int fd = -1;
    // Repeats only when the random name is taken, which 64 random bits make very unlikely. The
    // limit keeps a file system that always answers EEXIST from holding the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp =
          JoinPath(r_.folder, ".hexapane-new-" +
                                  QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                  ".part");
      fd =
          calls_.open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd < 0 && errno != EEXIST) return Failed(Describe(errno, folderText_, NameFor(1)));
    }
    if (fd < 0) return Failed(Describe(EEXIST, folderText_, NameFor(1)));
    // Fill has closed the descriptor whatever the outcome, and has removed the temporary file on
    // failure, so nothing is left to clean up here.
    if (NewItemResult r = Fill(fd, temp, content); !r.Ok()) return r;

    // Once changed to Link it stays so for the remaining numbers.
    enum { Rename, Link } how = Rename;
    for (int n = 1; n <= kMostNumbers; ++n) {
      const QByteArray path = PathFor(n);
      const int rc = how == Rename ? calls_.renameNoReplace(temp.constData(), path.constData())
                                   : calls_.link(temp.constData(), path.constData());
      if (rc == 0) {
        // The file has two names after a link, and the temporary one has to go. A rename leaves
        // nothing behind.
        if (how == Link) calls_.unlink(temp.constData());
        return Done(path);
      }
      const int err = errno;
      if (err == EEXIST) continue;
      if (how == Rename && (err == EINVAL || err == ENOSYS || err == ENOTSUP)) {
        how = Link;  // a file system without an exclusive rename
        // Cancels the loop's own increment, so the same number is tried again by link: at n = 3 it
        // drops to 2 and comes back as 3.
        --n;
        continue;
      }
      if (how == Link && (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP)) {
        calls_.unlink(temp.constData());  // nor hard links (FAT): write in place
        // Starts at the current number, since the lower ones were found taken. The content is
        // written a second time, now visible under its final name while it grows.
        return InPlace(content, n);
      }
      calls_.unlink(temp.constData());
      return Failed(Describe(err, folderText_, NameFor(n)));
    }
    calls_.unlink(temp.constData());
    return Failed(Tr("“%1” holds too many items named “%2”.").arg(folderText_, NameFor(1)));
  }

  // Writes the content to the open `fd` of `path` and closes it; on failure
  // or cancel the file is removed.
  NewItemResult Fill(int fd, const QByteArray& path, Content& content) {
    bool readError = false;
    int err = content.WriteTo(fd, calls_, cancelled_, &readError);
    // Some file systems report a failed write only at close, so its error counts, but it never
    // hides an earlier failure or a cancel (-1).
    if (calls_.close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return Done(path);
    calls_.unlink(path.constData());
    // Tested before readError and Describe, because -1 is no errno.
    if (err < 0) return Cancelled();
    if (readError) {
      return Failed(Tr("The template “%1” could not be read: %2.")
                        .arg(DecodeFileName(r_.source), QString::fromLocal8Bit(strerror(err))));
    }
    return Failed(Describe(err, folderText_, NameFor(1)));
  }

  NewItemResult InPlace(Content& content, int from) {
    for (int n = from; n <= kMostNumbers; ++n) {
      if (cancelled_.load()) return Cancelled();
      const QByteArray path = PathFor(n);
      const int fd =
          calls_.open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      // The file is ours from here on, so the result of Fill is final and no further number is
      // tried.
      if (fd >= 0) return Fill(fd, path, content);
      if (errno != EEXIST) return Failed(Describe(errno, folderText_, NameFor(n)));
    }
    return Failed(Tr("“%1” holds too many items named “%2”.").arg(folderText_, NameFor(1)));
  }

  const NewItemRequest& r_;
  const NewItemCalls& calls_;
  const std::atomic<bool>& cancelled_;
  const QString folderText_;
};

}  // namespace

const NewItemCalls& NewItemCalls::System() {
  // Filled by position, so the order here must follow the order of the fields in NewItemCalls.
  static const NewItemCalls calls{SysMkdir,           SysOpen, SysWrite,   SysClose,
                                  SysRenameNoReplace, SysLink, SysSymlink, SysUnlink};
  return calls;
}

QString NumberedName(const QString& baseName, const QString& extension, int n) {
  // The first try carries no number, so the series runs "Text.txt", "Text (2).txt", "Text
  // (3).txt".
  if (n <= 1) return baseName + extension;
  return QStringLiteral("%1 (%2)%3").arg(baseName).arg(n).arg(extension);
}

NewItemResult CreateNewItem(const NewItemRequest& request, const std::atomic<bool>& cancelled) {
  // Runs to the end on the calling thread; the temporary Creation lives until Run returns, and so
  // do the references it holds.
  return Creation(request, cancelled).Run();
}

void StartNewItemJob(NewItemRequest request, CancelFlag cancelled,
                     std::function<void(NewItemResult)> post) {
  // The closure owns the request, the flag and the callback, because the caller has usually
  // returned before the work is done.
  StartWorker(
      [request = std::move(request), cancelled = std::move(cancelled), post = std::move(post)] {
        NewItemResult result = CreateNewItem(request, *cancelled);
        // No callback follows a cancel, even one set after the item was made, so a caller cannot
        // wait for `post` to learn that the job has ended.
        if (cancelled->load() || result.cancelled) return;
        post(std::move(result));
      });
}
