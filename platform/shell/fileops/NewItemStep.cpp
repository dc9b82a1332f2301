// A new item: a folder, an empty file, a file of given bytes, a copy of a
// template or a symbolic link. Every attempt is an exclusive create (mkdir,
// O_EXCL, symlink, a rename that refuses to replace), so a name taken
// meanwhile by another program only moves on to the next number. Contents
// are written under a hidden temporary name first: a failure never leaves
// a half-written file under the new name.
#include <cerrno>
#include <memory>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOpSteps.h"

namespace {

constexpr qint64 kTemplateChunk = 256 * 1024;

QString Text(const QByteArray& raw) {
  return DecodeFileName(raw);
}

// Failures that trying again cannot mend (the place or the name is wrong):
// said at once, as a copy into a read-only folder is.
QString Refusal(int err, const QByteArray& folder, const QByteArray& name) {
  const QString f = Text(folder), n = Text(name);
  switch (err) {
    case EROFS:
      return QStringLiteral("“%1” is on a read-only file system: “%2” was not created.").arg(f, n);
    case EACCES:
    case EPERM:
      return QStringLiteral("You may not create items in “%1”: “%2” was not created.").arg(f, n);
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("The folder “%1” does not exist: “%2” was not created.").arg(f, n);
    case ENAMETOOLONG:
      return QStringLiteral("The name “%1” is too long for the file system of “%2”.").arg(n, f);
    case EINVAL:
    case EILSEQ:
      return QStringLiteral("The file system of “%1” does not accept the name “%2”.").arg(f, n);
    case EMLINK:
      return QStringLiteral(
                 "“%1” holds as many folders as its file system allows: “%2” was "
                 "not created.")
          .arg(f, n);
  }
  return {};
}

class NewItemMaker {
 public:
  NewItemMaker(FileOpContext& ctx, const FileOpRequest& request)
      : ctx_(ctx), fs_(ctx.Fs()), spec_(request.newItem), dir_(request.destDir) {}

  void Run() {
    FileOpResult& result = ctx_.Result();
    result.newItemKind = spec_.kind;
    if (const QString bad = NameProblem(spec_.name); !bad.isEmpty()) {
      result.refused = bad;
      return;
    }
    if (spec_.kind == NewItemKind::Link && spec_.linkTarget.isEmpty()) {
      result.refused = QStringLiteral("A link needs a target.");
      return;
    }
    ctx_.Progress().SetTotals(1, spec_.kind == NewItemKind::Data ? spec_.data.size() : 0);
    for (;;) {
      int err = 0;
      const QByteArray made = Attempt(&err);
      if (!made.isEmpty()) {
        ctx_.Progress().Changed(made);
        result.created.append(made);
        ctx_.Progress().AddFile();
        return;
      }
      if (!result.refused.isEmpty() || result.cancelled) return;
      if (const QString why = Refusal(-err, dir_, spec_.name); !why.isEmpty()) {
        result.refused = why;
        return;
      }
      // A full disk, an input/output error: the user may make room and retry.
      if (ctx_.AskError(QStringLiteral("create"), JoinPath(dir_, spec_.name), err) !=
          FileOpAnswer::Retry)
        return;
    }
  }

 private:
  // The made path, or empty with `*err` (0 when refused or cancelled).
  QByteArray Attempt(int* err) {
    const bool isDir = spec_.kind == NewItemKind::Folder;
    QByteArray temp;
    if (spec_.kind == NewItemKind::Data || spec_.kind == NewItemKind::CopyOf) {
      *err = WriteTemporary(&temp);
      if (*err != 0 || temp.isEmpty()) return {};
    }
    for (int n = 1; n <= kMostNumberedNames; ++n) {
      if (ctx_.Stop()) {
        if (!temp.isEmpty()) fs_.Unlink(temp);
        *err = 0;
        return {};
      }
      const QByteArray path = JoinPath(dir_, NumberedName(spec_.name, n, isDir));
      int r = 0;
      switch (spec_.kind) {
        case NewItemKind::Folder:
          r = fs_.Mkdir(path, 0777);  // the umask decides
          break;
        case NewItemKind::Link:
          r = fs_.Symlink(spec_.linkTarget, path);
          break;
        case NewItemKind::EmptyFile: {
          const int fd = fs_.CreateExclusive(path, 0666);
          r = fd < 0 ? fd : fs_.Close(fd);
          if (fd >= 0 && r != 0) fs_.Unlink(path);
          break;
        }
        case NewItemKind::Data:
        case NewItemKind::CopyOf:
          r = fs_.Rename(temp, path, true);
          break;
      }
      if (r == 0) return path;
      if (r != -EEXIST) {
        if (!temp.isEmpty()) fs_.Unlink(temp);
        *err = r;
        return {};
      }
    }
    if (!temp.isEmpty()) fs_.Unlink(temp);
    ctx_.Result().refused =
        QStringLiteral("“%1” holds too many items named “%2”.").arg(Text(dir_), Text(spec_.name));
    *err = 0;
    return {};
  }

  // The content under a temporary name in the folder: 0 with `*temp` set,
  // or -errno. A template that cannot be read refuses the operation.
  int WriteTemporary(QByteArray* temp) {
    int in = -1;
    if (spec_.kind == NewItemKind::CopyOf) {
      in = fs_.OpenRead(spec_.templatePath);
      if (in < 0) {
        ctx_.Result().refused = QStringLiteral("The template “%1” could not be read: %2")
                                    .arg(Text(spec_.templatePath), ErrorText(in));
        return 0;
      }
    }
    // The mode a plain create gives (0666 less the umask): the file is
    // renamed into place as it is.
    const int out = CreateTemporaryFile(fs_, dir_, temp, 0666, &journal_);
    if (out < 0) {
      if (in >= 0) fs_.Close(in);
      temp->clear();
      return out;
    }
    int err =
        in >= 0 ? CopyFrom(in, out) : WriteAll(out, spec_.data.constData(), spec_.data.size());
    const int closed = fs_.Close(out);
    if (err == 0) err = closed;
    if (in >= 0) fs_.Close(in);
    if (err != 0) {
      fs_.Unlink(*temp);
      temp->clear();
      if (err == 1) return 0;  // cancelled
    }
    return err;
  }

  int WriteAll(int out, const char* p, qint64 n) {
    while (n > 0) {
      const qint64 w = fs_.Write(out, p, n);
      if (w < 0) return int(w);
      if (w == 0) return -ENOSPC;
      p += w, n -= w;
      ctx_.Progress().AddBytes(w);
    }
    return 0;
  }

  // 0, -errno, 1 when cancelled; a read error refuses the operation.
  int CopyFrom(int in, int out) {
    const auto buf = std::make_unique<char[]>(size_t(kTemplateChunk));
    for (;;) {
      if (ctx_.Stop()) return 1;
      const qint64 n = fs_.Read(in, buf.get(), kTemplateChunk);
      if (n < 0) {
        ctx_.Result().refused = QStringLiteral("The template “%1” could not be read: %2")
                                    .arg(Text(spec_.templatePath), ErrorText(int(n)));
        return 1;
      }
      if (n == 0) return 0;
      if (const int err = WriteAll(out, buf.get(), n)) return err;
    }
  }

  FileOpContext& ctx_;
  FileSystem& fs_;
  const NewItemDetails& spec_;
  const QByteArray& dir_;
  temporaries::Journal journal_{fs_};  // a kill leaves nothing for good
};

}  // namespace

void RunNewItem(FileOpContext& ctx, const FileOpRequest& request) {
  NewItemMaker(ctx, request).Run();
}
