/*
 * Turns GIO's mounts and volumes into DriveEntry lists and mounts a volume on request. GIO objects
 * are handled on the GIO thread, and results go to the receiver's thread through a JobChannel. A
 * change signal makes the watcher send a whole new snapshot, not a difference. A volume that can
 * be mounted is known to the receiver by a text id, from which MountVolume finds the volume again,
 * so no GIO pointer has to be kept there.
 */
#include <QPointer>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/Drives.h"
#include "platform/shell/locations/GioPrivate.h"

namespace {

// Takes over the caller's reference to `icon` and releases it, themed or not. A null icon, or one
// without a theme name, gives an empty string.
QString IconName(GIcon* icon) {
  QString name;
  if (icon && G_IS_THEMED_ICON(icon)) {
    const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    if (names && names[0]) name = QString::fromUtf8(names[0]);
  }
  if (icon) g_object_unref(icon);
  return name;
}

// Frees `name`, so it takes only strings the caller owns, as g_mount_get_name returns them.
QString Name(char* name) {
  const QString n = QString::fromUtf8(name);
  g_free(name);
  return n;
}

// Snapshot hands this id out and MountVolume compares with it, so both must build it here. The
// first kind the volume has wins: a UUID of 1A2B-3C4D gives "uuid:1A2B-3C4D", and device and label
// are not looked at. The name is the last resort, and volumes that share it cannot be told apart.
QByteArray IdOf(GVolume* v) {
  for (const char* kind : {G_VOLUME_IDENTIFIER_KIND_UUID, G_VOLUME_IDENTIFIER_KIND_UNIX_DEVICE,
                           G_VOLUME_IDENTIFIER_KIND_LABEL}) {
    if (char* id = g_volume_get_identifier(v, kind)) {
      const QByteArray out = QByteArray(kind) + ':' + id;
      g_free(id);
      return out;
    }
  }
  return "name:" + Name(g_volume_get_name(v)).toUtf8();
}

std::vector<DriveEntry> Snapshot(GVolumeMonitor* monitor) {
  std::vector<DriveEntry> drives;
  GList* mounts = g_volume_monitor_get_mounts(monitor);
  for (GList* l = mounts; l; l = l->next) {
    GMount* m = G_MOUNT(l->data);
    // Another mount stands for a shadowed one, so listing both would show the drive twice. The
    // list still owns `m` and releases it after the loop.
    if (g_mount_is_shadowed(m)) continue;
    DriveEntry d;
    d.name = Name(g_mount_get_name(m));
    d.iconName = IconName(g_mount_get_icon(m));
    GFile* root = g_mount_get_root(m);
    d.root = UriOfFile(root);
    d.network = !g_file_is_native(root);
    g_object_unref(root);
    d.canUnmount = g_mount_can_unmount(m);
    d.canEject = g_mount_can_eject(m);
    drives.push_back(d);
  }
  g_list_free_full(mounts, g_object_unref);
  GList* volumes = g_volume_monitor_get_volumes(monitor);
  for (GList* l = volumes; l; l = l->next) {
    GVolume* v = G_VOLUME(l->data);
    GMount* mounted = g_volume_get_mount(v);
    if (mounted) {
      g_object_unref(mounted);
      continue;  // listed with the mounts
    }
    if (!g_volume_can_mount(v)) continue;
    DriveEntry d;
    d.name = Name(g_volume_get_name(v));
    d.iconName = IconName(g_volume_get_icon(v));
    d.volumeId = IdOf(v);
    d.canEject = g_volume_can_eject(v);
    drives.push_back(d);
  }
  g_list_free_full(volumes, g_object_unref);
  return drives;
}

struct Watcher {
  std::shared_ptr<JobChannel> channel;
  QPointer<QObject> receiver;
  std::function<void(std::vector<DriveEntry>)> changed;
  GVolumeMonitor* monitor = nullptr;
  std::vector<gulong> handlers;

  void Post() {
    // The snapshot is taken here, on the GIO thread, and travels by value. The lambda holds a bare
    // pointer to the watcher, which works because a Watcher is never deleted.
    channel->Post([this_ = this, drives = Snapshot(monitor), channel = channel] {
      (void)channel;
      if (this_->receiver && this_->changed) this_->changed(drives);
    });
  }
  static void OnChange(gpointer, gpointer, gpointer data) { static_cast<Watcher*>(data)->Post(); }
};

}  // namespace

void WatchDrives(QObject* receiver, std::function<void(std::vector<DriveEntry>)> changed) {
  auto* w = new Watcher;  // lives with the GIO thread: signals may come any time
  w->channel = MakeClosingChannel(receiver);
  w->receiver = receiver;
  w->changed = std::move(changed);
  RunOnGioThread([w] {
    w->monitor = g_volume_monitor_get();
    for (const char* signal : {"mount-added", "mount-removed", "mount-changed", "volume-added",
                               "volume-removed", "volume-changed"}) {
      w->handlers.push_back(
          g_signal_connect(w->monitor, signal, G_CALLBACK(&Watcher::OnChange), w));
    }
    w->Post();
  });
}

void MountVolume(const QByteArray& volumeId, QObject* receiver,
                 std::function<void(bool ok, const QByteArray& root, const QString& error)> done) {
  // Made for one mount and deleted by the lambda that Finish posts, so nothing may use a Call
  // after Finish.
  struct Call {
    std::shared_ptr<JobChannel> channel;
    QPointer<QObject> receiver;
    std::function<void(bool, const QByteArray&, const QString&)> done;
    GMountOperation* op = nullptr;  // held until the mount ends (GIO thread)
    void Finish(bool ok, QByteArray root, QString error) {
      channel->Post([c = this, ok, root, error] {
        if (c->receiver && c->done) c->done(ok, root, error);
        delete c;
      });
    }
  };
  auto* call = new Call{MakeClosingChannel(receiver), receiver, std::move(done)};
  RunOnGioThread([call, volumeId] {
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GVolume* found = nullptr;
    GList* volumes = g_volume_monitor_get_volumes(monitor);
    // The volume may have gone since the id was handed out, so those present now are searched. The
    // match gets its own reference, as freeing the list drops the list's.
    for (GList* l = volumes; l && !found; l = l->next)
      if (IdOf(G_VOLUME(l->data)) == volumeId) found = G_VOLUME(g_object_ref(l->data));
    g_list_free_full(volumes, g_object_unref);
    g_object_unref(monitor);
    if (!found) {
      call->Finish(false, {}, QStringLiteral("The drive is no longer there."));
      return;
    }
    GMountOperation* op = g_mount_operation_new();
    g_volume_mount(
        found, G_MOUNT_MOUNT_NONE, op, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* c = static_cast<Call*>(data);
          GVolume* v = G_VOLUME(source);
          GError* error = nullptr;
          QByteArray root;
          const bool ok = g_volume_mount_finish(v, result, &error);
          if (ok) {
            if (GMount* m = g_volume_get_mount(v)) {
              GFile* r = g_mount_get_root(m);
              root = UriOfFile(r);
              g_object_unref(r);
              g_object_unref(m);
            }
          }
          const QString text = TextOfGioError(error);
          if (error) g_error_free(error);
          g_object_unref(v);
          // Released before Finish, because the posted lambda may delete `c` on the other thread
          // at once.
          g_clear_object(&c->op);
          c->Finish(ok, root, text);
        },
        call);
    call->op = op;
  });
}
