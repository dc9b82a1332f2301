/*
 * Carries out file operations that involve a location URI, using GIO for local paths and URIs
 * alike. RunLocationOperation picks a Runner method or refuses the kind. Transfer takes the named
 * items through CopyItem, which settles conflicts, tries a rename for a move, and otherwise copies
 * with CopyFile or CopyTree before deleting a moved source; CopyTree comes back to CopyItem for
 * the children. Errors put to the person go through Runner::Failed, whose true means try again. A
 * cancel is noted in the shared result, which the loops look at.
 */
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/fileops/FileOpContext.h"
#include "platform/shell/fileops/Names.h"
#include "platform/shell/fileops/Temporaries.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/GioPrivate.h"
#include "platform/shell/locations/LocationOperations.h"

namespace {

// A leading slash settles the matter before the URI test runs, and an empty string counts as no
// URI.
bool IsUri(const QByteArray& s) {
  return !s.isEmpty() && !s.startsWith('/') && IsLocationUri(s);
}

QByteArray NameOf(const QByteArray& pathOrUri) {
  return IsUri(pathOrUri) ? LocationBaseName(pathOrUri) : BaseName(pathOrUri);
}

// Together with NameOf this crosses between the two kinds: the name of a URI source can be joined
// to a local folder, and the reverse.
QByteArray ChildOf(const QByteArray& dir, const QByteArray& rawName) {
  return IsUri(dir) ? LocationChild(dir, rawName) : JoinPath(dir, rawName);
}

constexpr char kStatAttributes[] =
    "standard::type,standard::size,standard::name,time::modified,unix::mode";

// What GIO knows of an item, as a stat for the conflict question.
bool Stat(GFile* file, GCancellable* cancel, struct stat* st, GFileType* type = nullptr) {
  *st = {};
  // Links are not followed, so a link is described as itself and not as what it points to. The
  // error is dropped here; CopyItem queries again when it needs one.
  GPtr<GFileInfo> info(g_file_query_info(file, kStatAttributes, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS,
                                         cancel, nullptr));
  if (!info) return false;
  const GFileType t = g_file_info_get_file_type(info.get());
  if (type) *type = t;
  st->st_size = g_file_info_get_size(info.get());
  st->st_mtime =
      time_t(g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_TIME_MODIFIED));
  const guint32 mode = g_file_info_get_attribute_uint32(info.get(), G_FILE_ATTRIBUTE_UNIX_MODE);
  // The default takes its type bits from GIO's type, so S_ISDIR in CopyItem also works for a
  // backend that gives no Unix mode.
  st->st_mode = mode != 0 ? mode
                          : (t == G_FILE_TYPE_DIRECTORY       ? (S_IFDIR | 0755)
                             : t == G_FILE_TYPE_SYMBOLIC_LINK ? (S_IFLNK | 0777)
                                                              : (S_IFREG | 0644));
  return true;
}

// Lives for one operation. The public methods return nothing: what was done, refused or cancelled
// is gathered in ctx_'s result and progress.
class Runner {
 public:
  // With no job control to cancel by, link_ is tied to a flag that stays false.
  Runner(FileOpContext& ctx)
      : ctx_(ctx), link_(ctx.Env().control ? ctx.Env().control->CancelledFlag() : never_) {}

  void Transfer(const FileOpRequest& request, bool move);
  void Delete(const QList<QByteArray>& items);
  void Trash(const QList<QByteArray>& items);
  void Rename(const QByteArray& item, const QByteArray& newName);
  void NewItem(const QByteArray& dir, const NewItemDetails& item);

 private:
  bool Stop() { return ctx_.Stop(); }
  GCancellable* Cancel() const { return link_.Get(); }
  // An error on `what`: true to try again (Retry).
  bool Failed(const QString& what, const QByteArray& item, GError* error,
              const QByteArray& other = {});
  // Copies (or moves) `src` to `dst`, asking when `dst` is taken; false
  // when it was skipped, failed or cancelled. `top`: what the user named.
  bool CopyItem(const QByteArray& src, QByteArray dst, bool move, bool top);
  bool CopyFile(GFile* src, const QByteArray& dst, GFileCopyFlags flags);
  bool CopyTree(const QByteArray& src, const QByteArray& dst, bool merge);
  bool DeleteTree(GFile* file, const QByteArray& shown);
  qint64 Measure(const QList<QByteArray>& items, qint64* files);

  FileOpContext& ctx_;
  inline static const std::atomic<bool> never_{false};
  CancelLink link_;
};

bool Runner::Failed(const QString& what, const QByteArray& item, GError* error,
                    const QByteArray& other) {
  // Owns the error from here on, so callers must neither free nor read it after this call. A
  // cancel is recorded without a question.
  const GErrorPtr owned(error);
  if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
    ctx_.Result().cancelled = true;
    return false;
  }
  int e = ErrnoOfGioError(error);
  // A mapped code that is not a positive errno value is asked about as EIO.
  if (e <= 0) e = EIO;
  return ctx_.AskError(what, item, e, other) == FileOpAnswer::Retry;
}

qint64 Runner::Measure(const QList<QByteArray>& items, qint64* files) {
  // One look at each item named: a remote tree is not walked twice just to
  // count it; folders add their bytes as they are copied.
  qint64 bytes = 0;
  *files = items.size();
  for (const QByteArray& item : items) {
    if (Stop()) break;
    const GPtr<GFile> f(FileForUri(item));
    struct stat st;
    GFileType type;
    // A file of 5 MB and a folder holding 1 GB give 2 items and 5 MB. An item that cannot be
    // looked at adds no bytes, and its error comes up when its turn to be copied comes.
    if (Stat(f.get(), Cancel(), &st, &type) && type == G_FILE_TYPE_REGULAR) bytes += st.st_size;
  }
  return bytes;
}

// One file's copy, run on a worker of its own so that the operation can
// give up on it: GVfs waits for a server that stopped answering, and does
// not return on a cancel until the server does. Given up, the worker ends
// whenever GVfs lets it and removes its temporary; nothing is renamed into
// place after that.
struct FileCopy {
  // Owned references, released when the last holder of the shared FileCopy lets go, be it the
  // operation or the worker.
  GFile* source = nullptr;
  GFile* temporary = nullptr;
  GFile* target = nullptr;
  GFileCopyFlags flags = G_FILE_COPY_NONE;
  GCancellable* cancel = nullptr;
  const JobControl* control = nullptr;  // valid while not given up
  std::atomic<goffset> bytes{0};
  std::atomic<bool> givenUp{false};
  // Guards `done`, `ok`, `error` and, once the worker runs, `control`. `bytes` and `givenUp` are
  // atomic because they are also used without it.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool ok = false;
  GError* error = nullptr;
  ~FileCopy() {
    g_clear_object(&source);
    g_clear_object(&temporary);
    g_clear_object(&target);
    g_clear_object(&cancel);
    if (error) g_error_free(error);
  }
  static void OnBytes(goffset current, goffset, gpointer data) {
    auto* c = static_cast<FileCopy*>(data);
    c->bytes.store(current);
    // A pause holds the copy here (GIO has no pause of its own).
    std::unique_lock lock(c->mutex);
    // Waiting lets go of the mutex, so CopyFile can keep polling and can give up in the meantime.
    // `control` is tested under the mutex because giving up sets it to null there.
    while (!c->givenUp.load() && c->control && c->control->IsPaused() && !c->control->IsCancelled())
      c->ended.wait_for(lock, std::chrono::milliseconds(50));
  }
  void Run() {
    GError* e = nullptr;
    bool good = g_file_copy(
        source, temporary, GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS | G_FILE_COPY_ALL_METADATA),
        cancel, &FileCopy::OnBytes, this, &e);
    // The caller's flags matter in this last step: without OVERWRITE, a file that has appeared at
    // the target meanwhile makes the move fail and is not replaced.
    if (good && !givenUp.load())
      good = g_file_move(temporary, target, flags, cancel, nullptr, nullptr, &e);
    // No cancellable is passed, since after a cancel it would stop the clean-up as well.
    if (!good || givenUp.load()) g_file_delete(temporary, nullptr, nullptr);
    // The outcome is set as a whole under the mutex, so CopyFile cannot see `done` before `ok` and
    // `error` are in place.
    std::lock_guard lock(mutex);
    done = true;
    ok = good;
    error = e;
    ended.notify_all();
  }
};

// After a cancel, the copy has this long to end before it is given up.
constexpr auto kCancelGrace = std::chrono::seconds(2);

bool Runner::CopyFile(GFile* src, const QByteArray& dst, GFileCopyFlags flags) {
  // Written under a temporary name beside it and renamed into place, so that
  // a copy cut off leaves no half file under the real name.
  const QByteArray dir = IsUri(dst) ? LocationParent(dst).value_or(QByteArray()) : ParentPath(dst);
  // Each try gets a new FileCopy, with a new temporary name and a cancellable that has not been
  // triggered.
  for (;;) {
    auto copy = std::make_shared<FileCopy>();
    copy->source = G_FILE(g_object_ref(src));
    copy->temporary = FileForUri(ChildOf(dir, temporaries::NewTemporaryName()));
    copy->target = FileForUri(dst);
    copy->flags = flags;
    copy->cancel = g_cancellable_new();
    copy->control = ctx_.Env().control;
    // The worker shares ownership, so the FileCopy outlives this call when the copy is given up.
    StartWorker([copy] { copy->Run(); });
    goffset told = 0;
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    std::unique_lock lock(copy->mutex);
    while (!copy->done) {
      copy->ended.wait_for(lock, std::chrono::milliseconds(50));
      const goffset now = copy->bytes.load();
      // GIO reports running totals while the progress takes steps: with 4 MB told and 10 MB now, 6
      // MB are added. `told` also lets a failed try be taken back, so that a retry does not count
      // its bytes twice.
      ctx_.Progress().AddBytes(now - told);
      told = now;
      const JobControl* control = ctx_.Env().control;
      // Asks GIO to stop, once, and starts the grace period. The loop goes on waiting, because a
      // copy that ends in time cleans up and reports its error as usual.
      if (!cancelledAt && control && control->IsCancelled()) {
        g_cancellable_cancel(copy->cancel);
        cancelledAt = std::chrono::steady_clock::now();
      }
      if (cancelledAt && !copy->done &&
          std::chrono::steady_clock::now() - *cancelledAt > kCancelGrace) {
        // This happens with the mutex held, so the worker cannot be between testing and using
        // `control`, which need not stay valid once this call has returned.
        copy->givenUp.store(true);
        copy->control = nullptr;
        copy->ended.notify_all();
        ctx_.Progress().AddBytes(-told);
        ctx_.Result().cancelled = true;
        return false;
      }
    }
    if (copy->ok) return true;
    ctx_.Progress().AddBytes(-told);
    // Moved out so that Failed frees the error and ~FileCopy does not free it a second time. The
    // lock is let go next, as the question may wait for a person.
    GError* error = std::exchange(copy->error, nullptr);
    lock.unlock();
    if (!Failed(QStringLiteral("copy"), dst, error)) return false;
  }
}

bool Runner::CopyTree(const QByteArray& src, const QByteArray& dst, bool merge) {
  const GPtr<GFile> to(FileForUri(dst));
  for (;;) {
    GError* error = nullptr;
    if (g_file_make_directory(to.get(), Cancel(), &error)) break;
    // In a merge the folder is expected to be there and is filled as it is. Without `merge`, an
    // existing folder is an error like the others and is asked about.
    if (merge && error && error->code == G_IO_ERROR_EXISTS) {
      g_error_free(error);
      break;
    }
    if (!Failed(QStringLiteral("create the folder"), dst, error)) return false;
  }
  const GPtr<GFile> from(FileForUri(src));
  GError* error = nullptr;
  const GPtr<GFileEnumerator> e(g_file_enumerate_children(
      from.get(), "standard::name", G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, Cancel(), &error));
  if (!e) {
    Failed(QStringLiteral("read the folder"), src, error);
    return false;
  }
  bool all = true;
  for (;;) {
    if (Stop()) return false;
    const GPtr<GFileInfo> info(g_file_enumerator_next_file(e.get(), Cancel(), &error));
    if (error) {
      Failed(QStringLiteral("read the folder"), src, error);
      return false;
    }
    if (!info) break;
    const QByteArray name(g_file_info_get_name(info.get()));
    // CopyItem stands before `&&` so that it runs even after an earlier child failed: with the
    // first of three skipped, the other two are still copied and the result is false. Children are
    // copied even in a move, since the caller deletes the whole source tree at the end.
    all = CopyItem(ChildOf(src, name), ChildOf(dst, name), false, false) && all;
    if (ctx_.Result().cancelled) return false;
  }
  return all;
}

// True means that the item has arrived and, for a move, that its source is gone.
bool Runner::CopyItem(const QByteArray& src, QByteArray dst, bool move, bool top) {
  if (Stop()) return false;
  ctx_.Progress().SetCurrent(src);
  const GPtr<GFile> from(FileForUri(src));
  struct stat s;
  GFileType type = G_FILE_TYPE_UNKNOWN;
  // Stat gives no reason when it fails, so the query is made again for its error. Should that one
  // succeed, the loop goes back to Stat.
  while (!Stat(from.get(), Cancel(), &s, &type)) {
    GError* error = nullptr;
    g_file_query_info(from.get(), "standard::type", G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, Cancel(),
                      &error);
    if (!error) continue;
    if (!Failed(move ? QStringLiteral("move") : QStringLiteral("copy"), src, error)) return false;
  }
  const bool isDir = type == G_FILE_TYPE_DIRECTORY;
  GFileCopyFlags flags = G_FILE_COPY_NOFOLLOW_SYMLINKS;
  bool merge = false;
  {
    const GPtr<GFile> target(FileForUri(dst));
    struct stat t;
    if (Stat(target.get(), Cancel(), &t)) {
      const FileOpAnswer answer = ctx_.AskConflict(src, dst, s, t);
      switch (answer) {
        case FileOpAnswer::Replace:
          // Two folders are merged, and conflicts between their children come up one by one in
          // CopyTree. A folder in the way of anything else is deleted first, because GIO does not
          // overwrite a folder with a file.
          if (isDir && S_ISDIR(t.st_mode)) {
            merge = true;
          } else if (S_ISDIR(t.st_mode)) {
            if (!DeleteTree(target.get(), dst)) return false;
          } else {
            flags = GFileCopyFlags(flags | G_FILE_COPY_OVERWRITE);
          }
          break;
        case FileOpAnswer::KeepBoth: {
          const QByteArray dir =
              IsUri(dst) ? LocationParent(dst).value_or(QByteArray()) : ParentPath(dst);
          // Numbers start at 2, the item already there being the first: with 2 and 3 taken, 4 is
          // used.
          for (int n = 2; n <= kMostNumberedNames; ++n) {
            const QByteArray candidate = ChildOf(dir, NumberedName(NameOf(dst), n, isDir));
            const GPtr<GFile> c(FileForUri(candidate));
            if (!g_file_query_exists(c.get(), Cancel())) {
              dst = candidate;
              break;
            }
          }
          break;
        }
        default:
          return false;  // skipped, or cancelled
      }
    }
  }
  const GPtr<GFile> to(FileForUri(dst));
  bool done = false;
  // A merge has to go through the children, so it is not tried as a rename.
  if (move && !merge) {
    // A move within one backend is a rename; across them GIO copies and
    // deletes files, but not folders.
    GError* error = nullptr;
    // NO_FALLBACK makes GIO fail rather than copy by itself, so that the copy below runs with its
    // own progress, temporaries and questions. An error other than a cancel is dropped, and the
    // copy then reports what it meets.
    if (g_file_move(from.get(), to.get(), GFileCopyFlags(flags | G_FILE_COPY_NO_FALLBACK_FOR_MOVE),
                    Cancel(), nullptr, nullptr, &error)) {
      done = true;
      // A renamed file sends no bytes through CopyFile, so its size is added here. A folder adds
      // 0, as Measure did not count its contents.
      ctx_.Progress().AddBytes(isDir ? 0 : s.st_size);
    } else if (error->code == G_IO_ERROR_CANCELLED) {
      g_error_free(error);
      ctx_.Result().cancelled = true;
      return false;
    } else {
      g_error_free(error);
    }
  }
  if (!done) {
    // One skipped or failed child makes CopyTree return false. In a move the whole source tree
    // then stays, including the parts that were copied.
    done = isDir ? CopyTree(src, dst, merge) : CopyFile(from.get(), dst, flags);
    // The source goes only once all of it arrived.
    if (done && move) done = DeleteTree(from.get(), src);
  }
  if (!done) return false;
  // Children are left out of the result and of the file count, to match Measure, which counts the
  // named items.
  if (top) {
    if (move)
      ctx_.Result().moved.append({src, dst});
    else
      ctx_.Result().created.append(dst);
    ctx_.Progress().AddFile();
  }
  return true;
}

void Runner::Transfer(const FileOpRequest& request, bool move) {
  qint64 files = 0;
  const qint64 bytes = Measure(request.sources, &files);
  ctx_.Progress().SetTotals(files, bytes);
  for (qsizetype i = 0; i < request.sources.size(); ++i) {
    if (Stop() || ctx_.Result().cancelled) return;
    const QByteArray& src = request.sources[i];
    // A target given for this index wins. With three sources and one target, the first goes to
    // that target and the other two into destDir under their own names.
    const QByteArray dst =
        i < request.targets.size() ? request.targets[i] : ChildOf(request.destDir, NameOf(src));
    if (move && src == dst) continue;  // it is there already
    // The return value is not needed: a skipped or failed item does not keep the next from its
    // turn, and a cancel is seen at the top of the loop.
    CopyItem(src, dst, move, true);
  }
}

// Deletes first and looks inside only when told that the folder is not empty, so a file or an
// empty folder takes one request. Once the children are gone, the loop tries the folder itself
// again. `shown` is the name used in questions.
bool Runner::DeleteTree(GFile* file, const QByteArray& shown) {
  for (;;) {
    if (Stop()) return false;
    GError* error = nullptr;
    if (g_file_delete(file, Cancel(), &error)) return true;
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_EMPTY) {
      g_error_free(error);
      error = nullptr;
      const GPtr<GFileEnumerator> e(g_file_enumerate_children(
          file, "standard::name", G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, Cancel(), &error));
      if (!e) {
        if (!Failed(QStringLiteral("delete"), shown, error)) return false;
        continue;
      }
      for (;;) {
        const GPtr<GFileInfo> info(g_file_enumerator_next_file(e.get(), Cancel(), &error));
        if (error || !info) break;
        const GPtr<GFile> child(g_file_get_child(file, g_file_info_get_name(info.get())));
        // A child that stays keeps its folder from going, so the delete ends here for the folders
        // above it too. What was deleted before stays deleted.
        if (!DeleteTree(child.get(), ChildOf(shown, g_file_info_get_name(info.get()))))
          return false;
      }
      if (error) {
        // A retry starts over with the folder, and the children still in it are enumerated afresh.
        if (!Failed(QStringLiteral("delete"), shown, error)) return false;
      }
      continue;
    }
    if (!Failed(QStringLiteral("delete"), shown, error)) return false;
  }
}

void Runner::Delete(const QList<QByteArray>& items) {
  ctx_.Progress().SetTotals(items.size(), 0);
  for (const QByteArray& item : items) {
    if (Stop()) return;
    ctx_.Progress().SetCurrent(item);
    const GPtr<GFile> f(FileForUri(item));
    // `removed` lists what is really gone, while the count below also goes up for an item that was
    // skipped.
    if (DeleteTree(f.get(), item)) ctx_.Result().removed.append(item);
    if (ctx_.Result().cancelled) return;
    ctx_.Progress().AddFile();
  }
}

void Runner::Trash(const QList<QByteArray>& items) {
  ctx_.Progress().SetTotals(items.size(), 0);
  for (const QByteArray& item : items) {
    if (Stop()) return;
    ctx_.Progress().SetCurrent(item);
    const GPtr<GFile> f(FileForUri(item));
    for (;;) {
      GError* error = nullptr;
      if (g_file_trash(f.get(), Cancel(), &error)) {
        // Where it went is GVfs's to know: it is restored from the trash
        // place, not by undo.
        ctx_.Result().removed.append(item);
        break;
      }
      // Trying again would not help here, so this is noted as an error without a question. The
      // item stays where it is and the next one follows.
      if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_SUPPORTED) {
        g_error_free(error);
        ctx_.Result().errors.append(
            QStringLiteral("“%1” cannot be moved to the trash: its place has no trash. "
                           "Delete it instead if it should go.")
                .arg(DecodeFileName(NameOf(item))));
        break;
      }
      if (!Failed(QStringLiteral("move to the trash"), item, error)) break;
    }
    if (ctx_.Result().cancelled) return;
    ctx_.Progress().AddFile();
  }
}

void Runner::Rename(const QByteArray& item, const QByteArray& newName) {
  ctx_.Progress().SetTotals(1, 0);
  const GPtr<GFile> f(FileForUri(item));
  for (;;) {
    GError* error = nullptr;
    // GIO wants valid UTF-8 for a display name, and the round trip through QString turns invalid
    // bytes into replacement characters. The URI is taken from the file GIO returns, since the
    // backend settles what the item is finally called.
    const GPtr<GFile> renamed(g_file_set_display_name(
        f.get(), QString::fromUtf8(newName).toUtf8().constData(), Cancel(), &error));
    if (renamed) {
      ctx_.Result().moved.append({item, UriOfFile(renamed.get())});
      break;
    }
    if (!Failed(QStringLiteral("rename"), item, error)) break;
  }
  ctx_.Progress().AddFile();
}

void Runner::NewItem(const QByteArray& dir, const NewItemDetails& item) {
  ctx_.Progress().SetTotals(1, 0);
  const bool folder = item.kind == NewItemKind::Folder;
  // The plain name comes first, then numbers from 2 up. No look beforehand is needed: the calls
  // below fail when the name is taken instead of replacing the item, and that leads to the next
  // number.
  for (int n = 1; n <= kMostNumberedNames; ++n) {
    if (Stop()) return;
    const QByteArray uri = ChildOf(dir, n == 1 ? item.name : NumberedName(item.name, n, folder));
    const GPtr<GFile> f(FileForUri(uri));
    GError* error = nullptr;
    bool made = false;
    switch (item.kind) {
      case NewItemKind::Folder:
        made = g_file_make_directory(f.get(), Cancel(), &error);
        break;
      case NewItemKind::Link:
        made = g_file_make_symbolic_link(f.get(), item.linkTarget.constData(), Cancel(), &error);
        break;
      case NewItemKind::CopyOf: {
        const GPtr<GFile> from(FileForUri(item.templatePath));
        made =
            g_file_copy(from.get(), f.get(), G_FILE_COPY_NONE, Cancel(), nullptr, nullptr, &error);
        break;
      }
      case NewItemKind::EmptyFile:
      case NewItemKind::Data: {
        const GPtr<GFileOutputStream> out(
            g_file_create(f.get(), G_FILE_CREATE_NONE, Cancel(), &error));
        if (!out) break;
        gsize written = 0;
        // With no data there is nothing to write, and creating the file was enough.
        made = item.data.isEmpty() ||
               g_output_stream_write_all(G_OUTPUT_STREAM(out.get()), item.data.constData(),
                                         gsize(item.data.size()), &written, Cancel(), &error);
        // The stream is closed after a failed write too, but then without an error pointer,
        // because GLib does not allow one error to be set over another. The close counts towards
        // success, as a backend may report a failed write only at that point.
        made =
            g_output_stream_close(G_OUTPUT_STREAM(out.get()), Cancel(), made ? &error : nullptr) &&
            made;
        break;
      }
    }
    if (made) {
      ctx_.Result().created.append(uri);
      ctx_.Result().newItemKind = item.kind;
      ctx_.Progress().AddFile();
      return;
    }
    if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_EXISTS) {
      g_error_free(error);
      continue;  // the next number
    }
    if (!Failed(QStringLiteral("create"), uri, error)) return;
    // Undoes the loop's own step: at n = 3 it becomes 2 and then 3 again.
    --n;  // retry the same name
  }
}

}  // namespace

// One URI among destination, sources and targets is enough, so a copy from a server to a local
// folder belongs here as well. The two kinds excluded first are turned away whatever their items
// are.
bool IsLocationOperation(const FileOpRequest& request) {
  if (request.kind == FileOpKind::Restore || request.kind == FileOpKind::BatchRename) return false;
  if (IsUri(request.destDir)) return true;
  for (const QByteArray& s : request.sources)
    if (IsUri(s)) return true;
  for (const QByteArray& t : request.targets)
    if (IsUri(t)) return true;
  return false;
}

void RunLocationOperation(FileOpContext& ctx, const FileOpRequest& request) {
  Runner runner(ctx);
  switch (request.kind) {
    case FileOpKind::Copy:
      runner.Transfer(request, false);
      break;
    case FileOpKind::Move:
      runner.Transfer(request, true);
      break;
    case FileOpKind::Link:
      // A refusal is a text in the result, and no item has been touched.
      ctx.Result().refused =
          QStringLiteral("Links can be made to files on this computer's disks only.");
      break;
    case FileOpKind::Delete:
      runner.Delete(request.sources);
      break;
    case FileOpKind::Trash:
      runner.Trash(request.sources);
      break;
    case FileOpKind::Rename:
      // A rename takes the first source alone, and an empty list does nothing.
      if (!request.sources.isEmpty()) runner.Rename(request.sources.first(), request.newName);
      break;
    case FileOpKind::NewItem:
      runner.NewItem(request.destDir, request.newItem);
      break;
    case FileOpKind::Sync:
      ctx.Result().refused =
          QStringLiteral("Folders can be synchronised on this computer's disks only.");
      break;
    case FileOpKind::Compress:
      ctx.Result().refused =
          QStringLiteral("Archives can be made of items on this computer's disks only.");
      break;
    // IsLocationOperation turns these kinds down, so there is nothing to do for them. They are
    // named to keep the switch complete.
    case FileOpKind::Restore:
    case FileOpKind::BatchRename:
      break;
  }
}
