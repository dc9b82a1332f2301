#pragma once
// What the Gio*.cpp files share: GLib's headers, owners for its objects
// and errors, the link from a job's cancel flag to a GCancellable, and
// GIO's errors in this program's terms. Included by Gio*.cpp only, so that
// GLib's headers and macros reach no other file.
// Qt's `signals` keyword would break GLib's headers: they come first.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

#include "platform/shell/locations/GioThread.h"

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// The GIO thread's main context (GioThread.h).
GMainContext* GioThreadContext();

// While it lives, a raised `flag` cancels `Get()` within a few tens of
// milliseconds (the GIO thread looks at the flags it is given), so that a
// blocking GIO call on a worker returns when its job is cancelled. The
// flag outlives the link.
class CancelLink {
 public:
  explicit CancelLink(const std::atomic<bool>& flag);
  ~CancelLink();
  CancelLink(const CancelLink&) = delete;
  CancelLink& operator=(const CancelLink&) = delete;
  GCancellable* Get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
};

GFile* FileForUri(const QByteArray& pathOrUri);  // a local path or a URI; unref it
QByteArray UriOfFile(GFile* file);               // the canonical form (LocationUri.h)
// An errno value for a GIO error (ENOENT for G_IO_ERROR_NOT_FOUND ...),
// kLocationNotMounted (LocationLister.h) for a location not mounted.
int ErrnoOfGioError(const GError* error);
QString TextOfGioError(const GError* error);
