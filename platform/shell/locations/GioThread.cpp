#include <QDebug>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shell/core/LocationUri.h"
#include "platform/shell/locations/GioPrivate.h"
#include "platform/shell/locations/LocationLister.h"

GMainContext* GioThreadContext() {
  static GMainContext* const context = [] {
    GMainContext* c = g_main_context_new();
    std::thread([c] {
      g_main_context_push_thread_default(c);
      GMainLoop* loop = g_main_loop_new(c, FALSE);
      g_main_loop_run(loop);  // for the life of the process
    }).detach();
    return c;
  }();
  return context;
}

namespace {

// GLib hands the work over under locks of its own (futexes) that the thread
// sanitizer does not see; this release and acquire make the hand-over plain
// to it too (and cost one atomic add a call).
std::atomic<quint64> handedOver{0};

}  // namespace

void RunOnGioThread(std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  handedOver.fetch_add(1, std::memory_order_release);
  g_main_context_invoke_full(
      GioThreadContext(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (void)handedOver.load(std::memory_order_acquire);
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// ---- cancel flags

namespace {

struct Linked {
  const std::atomic<bool>* flag;
  GCancellable* cancellable;
};

struct Links {
  std::mutex mutex;
  std::vector<Linked> linked;
  bool polling = false;  // a timeout source looks at them
};

Links& AllLinks() {
  static Links* const links = new Links;  // used by the GIO thread to the end
  return *links;
}

// A cancelled job's GIO call returns this long after its flag was raised
// at most; looking more often would wake the GIO thread for nothing.
constexpr guint kPollMs = 40;

gboolean PollFlags(gpointer) {
  Links& links = AllLinks();
  std::lock_guard lock(links.mutex);
  for (const Linked& l : links.linked)
    if (l.flag->load()) g_cancellable_cancel(l.cancellable);
  if (links.linked.empty()) {
    links.polling = false;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

CancelLink::CancelLink(const std::atomic<bool>& flag) : cancellable_(g_cancellable_new()) {
  if (flag.load()) g_cancellable_cancel(cancellable_);
  Links& links = AllLinks();
  std::lock_guard lock(links.mutex);
  links.linked.push_back({&flag, cancellable_});
  if (!links.polling) {
    links.polling = true;
    GSource* source = g_timeout_source_new(kPollMs);
    g_source_set_callback(source, PollFlags, nullptr, nullptr);
    g_source_attach(source, GioThreadContext());
    g_source_unref(source);
  }
}

CancelLink::~CancelLink() {
  {
    Links& links = AllLinks();
    std::lock_guard lock(links.mutex);
    std::erase_if(links.linked, [this](const Linked& l) { return l.cancellable == cancellable_; });
  }
  g_object_unref(cancellable_);
}

// ---- files and errors

GFile* FileForUri(const QByteArray& pathOrUri) {
  if (pathOrUri.startsWith('/')) return g_file_new_for_path(pathOrUri.constData());
  return g_file_new_for_uri(pathOrUri.constData());
}

QByteArray UriOfFile(GFile* file) {
  if (g_file_is_native(file)) {
    char* path = g_file_get_path(file);
    if (path) {
      QByteArray p(path);
      g_free(path);
      return p;
    }
  }
  char* uri = g_file_get_uri(file);
  const QByteArray raw(uri);
  g_free(uri);
  return CanonicalLocationUri(raw).value_or(raw);
}

int ErrnoOfGioError(const GError* error) {
  if (!error) return 0;
  if (error->domain != G_IO_ERROR) return EIO;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
      return ENOENT;
    case G_IO_ERROR_EXISTS:
      return EEXIST;
    case G_IO_ERROR_IS_DIRECTORY:
      return EISDIR;
    case G_IO_ERROR_NOT_DIRECTORY:
      return ENOTDIR;
    case G_IO_ERROR_NOT_EMPTY:
      return ENOTEMPTY;
    case G_IO_ERROR_PERMISSION_DENIED:
      return EACCES;
    case G_IO_ERROR_NO_SPACE:
      return ENOSPC;
    case G_IO_ERROR_CANCELLED:
      return ECANCELED;
    case G_IO_ERROR_TIMED_OUT:
      return ETIMEDOUT;
    case G_IO_ERROR_NOT_MOUNTED:
      return kLocationNotMounted;
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
      return EHOSTUNREACH;
    case G_IO_ERROR_CONNECTION_REFUSED:
      return ECONNREFUSED;
    case G_IO_ERROR_NOT_SUPPORTED:
      return EOPNOTSUPP;
    case G_IO_ERROR_FILENAME_TOO_LONG:
      return ENAMETOOLONG;
    case G_IO_ERROR_INVALID_FILENAME:
      return EINVAL;
    case G_IO_ERROR_READ_ONLY:
      return EROFS;
    case G_IO_ERROR_BUSY:
      return EBUSY;
    case G_IO_ERROR_FAILED_HANDLED:
      return ECANCELED;  // the user was asked and said no
    default:
      return EIO;
  }
}

QString TextOfGioError(const GError* error) {
  return error ? QString::fromUtf8(error->message) : QString();
}
