// Compress: the request's items (files and folders of one folder) into one
// archive in `destDir`, written by libarchive under a hidden temporary name
// and renamed into place only when whole, never over another item (a name
// taken is numbered: "photos (2).zip"). The archive's format follows its
// name: .zip, .tar, .tar.gz/.tgz, .tar.bz2, .tar.xz. Progress counts the
// bytes read from the items; a cancel or a failure leaves nothing behind.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileOpSteps.h"
#include "platform/shell/fileops/Names.h"
#include "platform/shell/fileops/Temporaries.h"

namespace {

constexpr qint64 kCompressChunk = 256 * 1024;

struct ArchiveFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// One item to write: its path on disk and its name inside the archive.
struct CompressItem {
  QByteArray path;
  QByteArray inside;
  struct stat st {};
};

class Compressor {
 public:
  Compressor(FileOpContext& ctx, const FileOpRequest& request)
      : ctx_(ctx), fs_(ctx.Fs()), request_(request) {}

  void Run() {
    FileOpResult& result = ctx_.Result();
    const QByteArray name = request_.newName;
    if (const QString bad = NameProblem(name); !bad.isEmpty()) {
      result.refused = bad;
      return;
    }
    if (!CompressFormatKnown(name)) {
      result.refused = QStringLiteral(
                           "“%1” is not a kind of archive Hexapane makes (.zip, .tar, "
                           ".tar.gz, .tar.bz2, .tar.xz).")
                           .arg(DecodeFileName(name));
      return;
    }
    qint64 bytes = 0;
    for (const QByteArray& source : request_.sources)
      if (!Gather(source, BaseName(source), &bytes)) return;
    ctx_.Progress().SetTotals(qint64(items_.size()), bytes);
    const QByteArray temp = JoinPath(request_.destDir, temporaries::NewTemporaryName());
    if (!Write(temp)) {
      fs_.Unlink(temp);
      return;
    }
    // Into place under the first free name; a name taken meanwhile moves on.
    for (int n = 1; n <= kMostNumberedNames; ++n) {
      const QByteArray target = JoinPath(request_.destDir, NumberedName(name, n, false));
      const int err = fs_.Rename(temp, target, true);
      if (err == 0) {
        ctx_.Progress().Changed(target);
        result.created.append(target);
        return;
      }
      if (err != -EEXIST) {
        fs_.Unlink(temp);
        ctx_.AskError(QStringLiteral("create"), target, -err);
        if (!result.cancelled) result.errors.append(DecodeFileName(target));
        return;
      }
    }
    fs_.Unlink(temp);
    result.refused = QStringLiteral("No free name for “%1”.").arg(DecodeFileName(name));
  }

  static bool CompressFormatKnown(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    for (const char* e : {".zip", ".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tar.xz"})
      if (lower.endsWith(e) && lower.size() > qsizetype(std::strlen(e))) return true;
    return false;
  }

 private:
  // The items below `path`, depth first; false when the user cancelled.
  bool Gather(const QByteArray& path, const QByteArray& inside, qint64* bytes) {
    for (;;) {
      if (ctx_.Stop()) return false;
      CompressItem item{path, inside, {}};
      const int err = fs_.Lstat(path, &item.st);
      if (err != 0) {
        if (ctx_.AskError(QStringLiteral("read"), path, -err) == FileOpAnswer::Retry) continue;
        return !ctx_.Result().cancelled;  // skipped
      }
      items_.push_back(item);
      if (S_ISREG(item.st.st_mode)) *bytes += item.st.st_size;
      if (!S_ISDIR(item.st.st_mode)) return true;
      QList<QByteArray> names;
      const int listed = fs_.ListDir(path, &names);
      if (listed != 0) {
        if (ctx_.AskError(QStringLiteral("read"), path, -listed) == FileOpAnswer::Retry) {
          items_.pop_back();
          continue;
        }
        return !ctx_.Result().cancelled;
      }
      for (const QByteArray& child : names)
        if (!Gather(JoinPath(path, child), inside + '/' + child, bytes)) return false;
      return true;
    }
  }

  bool SetFormat(archive* a) const {
    const QByteArray lower = request_.newName.toLower();
    if (lower.endsWith(".zip")) return archive_write_set_format_zip(a) == ARCHIVE_OK;
    if (archive_write_set_format_pax_restricted(a) != ARCHIVE_OK) return false;
    if (lower.endsWith(".gz") || lower.endsWith(".tgz"))
      return archive_write_add_filter_gzip(a) == ARCHIVE_OK;
    if (lower.endsWith(".bz2")) return archive_write_add_filter_bzip2(a) == ARCHIVE_OK;
    if (lower.endsWith(".xz")) return archive_write_add_filter_xz(a) == ARCHIVE_OK;
    return true;
  }

  // The whole archive into `temp`; false when it is not whole (cancelled,
  // failed: said in the result).
  bool Write(const QByteArray& temp) {
    const int fd = fs_.CreateExclusive(temp, 0644);
    if (fd < 0) {
      ctx_.AskError(QStringLiteral("create"), temp, -fd);
      if (!ctx_.Result().cancelled) ctx_.Result().errors.append(DecodeFileName(temp));
      return false;
    }
    std::unique_ptr<archive, ArchiveFree> a(archive_write_new());
    bool ok = SetFormat(a.get()) && archive_write_open_fd(a.get(), fd) == ARCHIVE_OK;
    for (size_t i = 0; ok && i < items_.size(); ++i) ok = WriteItem(a.get(), items_[i]);
    if (ok) ok = archive_write_close(a.get()) == ARCHIVE_OK;
    if (!ok && !ctx_.Result().cancelled && ctx_.Result().errors.isEmpty()) {
      ctx_.Result().refused = QStringLiteral("“%1” could not be written: %2")
                                  .arg(DecodeFileName(request_.newName),
                                       QString::fromLocal8Bit(archive_error_string(a.get())));
    }
    a.reset();
    if (ok) ok = fs_.Fsync(fd) == 0;
    fs_.Close(fd);
    return ok;
  }

  bool WriteItem(archive* a, const CompressItem& item) {
    if (ctx_.Stop()) return false;
    ctx_.Progress().SetCurrent(item.path);
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), item.inside.constData());
    archive_entry_copy_stat(entry.get(), &item.st);
    int in = -1;
    if (S_ISLNK(item.st.st_mode)) {
      QByteArray target;
      if (const int err = fs_.Readlink(item.path, &target); err != 0) return Skip(item.path, -err);
      archive_entry_set_symlink(entry.get(), target.constData());
    } else if (S_ISREG(item.st.st_mode)) {
      in = fs_.OpenRead(item.path);
      if (in < 0) return Skip(item.path, -in);
    } else if (!S_ISDIR(item.st.st_mode)) {
      return true;  // devices, sockets, pipes: nothing an archive should hold
    }
    const CloseLater closeIn{fs_, in};
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return false;
    if (in >= 0) {
      QByteArray buffer(kCompressChunk, Qt::Uninitialized);
      for (;;) {
        if (ctx_.Stop()) return false;
        const qint64 n = fs_.Read(in, buffer.data(), buffer.size());
        if (n < 0) return Skip(item.path, int(-n));
        if (n == 0) break;
        if (archive_write_data(a, buffer.constData(), size_t(n)) != n) return false;
        ctx_.Progress().AddBytes(n);
      }
    }
    ctx_.Progress().AddFile();
    return true;
  }

  // A file that cannot be read stops the archive (an archive without it
  // would look whole): the error is asked, and the archive is not made.
  bool Skip(const QByteArray& path, int err) {
    ctx_.AskError(QStringLiteral("read"), path, err);
    if (!ctx_.Result().cancelled) ctx_.Result().errors.append(DecodeFileName(path));
    return false;
  }

  // Closes a read descriptor when the item is done.
  struct CloseLater {
    FileSystem& fs;
    int fd;
    ~CloseLater() {
      if (fd >= 0) fs.Close(fd);
    }
  };

  FileOpContext& ctx_;
  FileSystem& fs_;
  const FileOpRequest& request_;
  std::vector<CompressItem> items_;
};

}  // namespace

void RunCompress(FileOpContext& ctx, const FileOpRequest& request) {
  Compressor(ctx, request).Run();
}

bool IsCompressibleArchiveName(const QByteArray& name) {
  return Compressor::CompressFormatKnown(name);
}
