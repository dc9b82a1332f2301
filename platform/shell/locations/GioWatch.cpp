#include <QPointer>
#include <QSet>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/GioPrivate.h"
#include "platform/shell/locations/LocationWatch.h"

namespace {

int g_pollMs = 0;  // GUI thread only

// Events within this time of the first reach the pane together: a copy of
// many files into the folder is one change of the rows, not one a file.
constexpr guint kGatherMs = 150;

}  // namespace

// Touched on the GIO thread only, but for `channel`, which any thread may use.
struct LocationWatch::State : std::enable_shared_from_this<LocationWatch::State> {
  std::shared_ptr<JobChannel> channel;
  quint64 generation = 0;
  GFileMonitor* monitor = nullptr;
  gulong handler = 0;
  QSet<QByteArray> names;
  bool gone = false;
  bool flushing = false;

  static void OnChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                        gpointer data) {
    auto* s = static_cast<State*>(data);
    const auto add = [s](GFile* f) {
      if (!f) return;
      char* base = g_file_get_basename(f);
      if (base) s->names.insert(QByteArray(base));
      g_free(base);
    };
    switch (event) {
      case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
      case G_FILE_MONITOR_EVENT_PRE_UNMOUNT:
        return;
      case G_FILE_MONITOR_EVENT_UNMOUNTED:
        s->gone = true;
        break;
      case G_FILE_MONITOR_EVENT_DELETED: {
        // The folder itself, or an item in it.
        GFile* watched = static_cast<GFile*>(g_object_get_data(G_OBJECT(s->monitor), "folder"));
        if (watched && g_file_equal(file, watched))
          s->gone = true;
        else
          add(file);
        break;
      }
      case G_FILE_MONITOR_EVENT_RENAMED:
      case G_FILE_MONITOR_EVENT_MOVED_IN:
      case G_FILE_MONITOR_EVENT_MOVED_OUT:
        add(file);
        add(other);
        break;
      default:
        add(file);
        break;
    }
    if (s->flushing) return;
    s->flushing = true;
    GSource* source = g_timeout_source_new(kGatherMs);
    // The source keeps the state alive: the watch may stop before it fires.
    g_source_set_callback(source, &State::Flush, new std::shared_ptr<State>(s->shared_from_this()),
                          [](gpointer p) { delete static_cast<std::shared_ptr<State>*>(p); });
    g_source_attach(source, GioThreadContext());
    g_source_unref(source);
  }

  static gboolean Flush(gpointer data) {
    State* s = static_cast<std::shared_ptr<State>*>(data)->get();
    s->flushing = false;
    if (!s->monitor) return G_SOURCE_REMOVE;
    const QList<QByteArray> names(s->names.begin(), s->names.end());
    s->names.clear();
    const bool gone = std::exchange(s->gone, false);
    s->channel->PostTo(&LocationWatch::Changed, s->generation, names, gone);
    return G_SOURCE_REMOVE;
  }

  void StopOnGioThread() {
    if (!monitor) return;
    g_signal_handler_disconnect(monitor, handler);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
    monitor = nullptr;
  }
};

LocationWatch::LocationWatch(QObject* parent) : QObject(parent), channel_(MakeChannel(this)) {
  poll_.setSingleShot(false);
  connect(&poll_, &QTimer::timeout, this, &LocationWatch::pollDue);
}

LocationWatch::~LocationWatch() {
  channel_->Close();
  Stop();
}

void LocationWatch::SetPollInterval(int ms) {
  g_pollMs = std::max(ms, 0);
}

int LocationWatch::PollInterval() {
  return g_pollMs;
}

void LocationWatch::Watch(const QByteArray& uri) {
  if (uri == uri_ && state_) return;
  Stop();
  uri_ = uri;
  auto state = std::make_shared<State>();
  state->channel = channel_;
  state->generation = ++generation_;
  state_ = state;
  // Asking GVfs for a monitor is a call to its daemon, which may hang with
  // its server: never on the GUI thread.
  RunOnGioThread([state, uri] {
    GFile* folder = FileForUri(uri);
    GFileMonitor* m =
        g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    if (m) {
      g_object_set_data_full(G_OBJECT(m), "folder", folder, g_object_unref);
      state->monitor = m;
      state->handler = g_signal_connect(m, "changed", G_CALLBACK(&State::OnChanged), state.get());
    } else {
      g_object_unref(folder);
    }
    state->channel->PostTo(&LocationWatch::Started, state->generation, m != nullptr);
  });
}

void LocationWatch::Stop() {
  poll_.stop();
  monitored_ = false;
  uri_.clear();
  if (!state_) return;
  ++generation_;
  RunOnGioThread([state = std::exchange(state_, {})] { state->StopOnGioThread(); });
}

void LocationWatch::Started(quint64 generation, bool monitored) {
  if (generation != generation_) return;
  monitored_ = monitored;
  if (!monitored && g_pollMs > 0) poll_.start(g_pollMs);
}

void LocationWatch::Changed(quint64 generation, const QList<QByteArray>& names, bool gone) {
  if (generation != generation_) return;
  if (!names.isEmpty()) emit namesChanged(names);
  if (gone) emit folderGone();
}

namespace {

// Lives as long as its monitor: GIO may report at any time.
struct SharedFileWatch {
  std::shared_ptr<JobChannel> channel;
  QPointer<QObject> receiver;
  std::function<void()> changed;
  GFileMonitor* monitor = nullptr;

  static void OnChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
    // A write ends with CHANGES_DONE_HINT; a replace is DELETED + CREATED or
    // a rename onto it (RENAMED, MOVED_IN); attributes alone change nothing.
    if (event == G_FILE_MONITOR_EVENT_CHANGED || event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
        event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED)
      return;
    auto* w = static_cast<SharedFileWatch*>(data);
    w->channel->Post([w] {
      if (w->receiver && w->changed) w->changed();
    });
  }
};

}  // namespace

void WatchSharedFile(const QByteArray& path, QObject* receiver, std::function<void()> changed) {
  auto* w = new SharedFileWatch;  // with the GIO thread, as its monitor
  w->channel = MakeClosingChannel(receiver);
  w->receiver = receiver;
  w->changed = std::move(changed);
  RunOnGioThread([w, path] {
    GFile* file = g_file_new_for_path(path.constData());
    w->monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (w->monitor)
      g_signal_connect(w->monitor, "changed", G_CALLBACK(&SharedFileWatch::OnChanged), w);
  });
}
