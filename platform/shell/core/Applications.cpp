// GLib first: its headers use names ("signals") that Qt defines as macros.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/shell/core/Applications.h"

#include <memory>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/jobs/Jobs.h"

namespace {

template <class T>
struct GObjectDeleter {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

QString Utf8(const char* text) {
  return text ? QString::fromUtf8(text) : QString();
}

QString IconNameOf(GAppInfo* app) {
  GIcon* icon = g_app_info_get_icon(app);  // not owned
  if (!icon) return {};
  if (G_IS_THEMED_ICON(icon)) {
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    if (names && names[0]) return Utf8(names[0]);
  }
  if (G_IS_FILE_ICON(icon)) {
    GString_ path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
    return Utf8(path.get());
  }
  return {};
}

// File URLs of raw paths, so that a name that is not UTF-8 arrives intact.
GList* UriList(const QList<QByteArray>& rawPaths) {
  GList* uris = nullptr;
  for (const QByteArray& path : rawPaths) {
    const QByteArray uri = PathToFileUrl(path);
    uris = g_list_append(uris, g_strdup(uri.constData()));
  }
  return uris;
}

QString Launch(GAppInfo* app, const QList<QByteArray>& rawPaths) {
  GList* uris = UriList(rawPaths);
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_uris(app, uris, nullptr, &error);
  g_list_free_full(uris, g_free);
  if (ok) return {};
  const QString why = error ? Utf8(error->message) : QString();
  if (error) g_error_free(error);
  const QString name = Utf8(g_app_info_get_name(app));
  return why.isEmpty() ? QStringLiteral("%1 could not be started.").arg(name)
                       : QStringLiteral("%1 could not be started: %2").arg(name, why);
}

}  // namespace

QList<TApplicationInfo> ApplicationsForType(const QString& mimeType) {
  QList<TApplicationInfo> apps;
  if (mimeType.isEmpty()) return apps;
  const QByteArray type = mimeType.toUtf8();
  GObjectPtr<GAppInfo> def(g_app_info_get_default_for_type(type.constData(), FALSE));
  const char* defId = def ? g_app_info_get_id(def.get()) : nullptr;
  auto add = [&](GAppInfo* app, bool isDefault) {
    if (!g_app_info_should_show(app) && !isDefault) return;
    TApplicationInfo info;
    info.id = Utf8(g_app_info_get_id(app));
    info.name = Utf8(g_app_info_get_name(app));
    info.iconName = IconNameOf(app);
    info.isDefault = isDefault;
    for (const TApplicationInfo& a : apps)
      if (a.id == info.id) return;
    apps.append(info);
  };
  if (def && defId) add(def.get(), true);
  GList* recommended = g_app_info_get_recommended_for_type(type.constData());
  for (GList* l = recommended; l; l = l->next) add(G_APP_INFO(l->data), false);
  g_list_free_full(recommended, g_object_unref);
  return apps;
}

TApplicationInfo DefaultApplicationForType(const QString& mimeType) {
  TApplicationInfo info;
  if (mimeType.isEmpty()) return info;
  const QByteArray type = mimeType.toUtf8();
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type.constData(), FALSE));
  if (!app) return info;
  info.id = Utf8(g_app_info_get_id(app.get()));
  info.name = Utf8(g_app_info_get_name(app.get()));
  info.iconName = IconNameOf(app.get());
  info.isDefault = true;
  return info;
}

QString GuessTypeOfName(const QByteArray& rawName) {
  gboolean uncertain = FALSE;
  GString_ type(g_content_type_guess(rawName.constData(), nullptr, 0, &uncertain));
  GString_ mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  return Utf8(mime.get());
}

QString LaunchApplication(const QString& applicationId, const QList<QByteArray>& rawPaths) {
  const QByteArray id = applicationId.toUtf8();
  GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(id.constData()));
  if (!app) return QStringLiteral("The application “%1” is not installed.").arg(applicationId);
  return Launch(G_APP_INFO(app.get()), rawPaths);
}

void LaunchApplicationAsync(const QString& applicationId, const QList<QByteArray>& rawPaths,
                            QObject* receiver, std::function<void(QString error)> done) {
  // One step, and a started program cannot be called back: no cancel flag.
  StartWorker([applicationId, rawPaths, channel = MakeClosingChannel(receiver),
               done = std::move(done)]() mutable {
    QString error = LaunchApplication(applicationId, rawPaths);
    channel->Post([done = std::move(done), error = std::move(error)] { done(error); });
  });
}

QString LaunchDefaultApplication(const QByteArray& rawPath, const QString& mimeType) {
  const QString type = mimeType.isEmpty() ? GuessTypeOfName(BaseName(rawPath)) : mimeType;
  const QByteArray t = type.toUtf8();
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(t.constData(), FALSE));
  if (!app) return QStringLiteral("No application is set to open files of the type %1.").arg(type);
  return Launch(app.get(), {rawPath});
}

void LaunchDefaultApplicationAsync(const QByteArray& rawPath, const QString& mimeType,
                                   QObject* receiver, std::function<void(QString error)> done) {
  StartWorker([rawPath, mimeType, channel = MakeClosingChannel(receiver),
               done = std::move(done)]() mutable {
    QString error = LaunchDefaultApplication(rawPath, mimeType);
    channel->Post([done = std::move(done), error = std::move(error)] { done(error); });
  });
}

QString DesktopTerminal() {
  // g_settings_new aborts the program on a schema that is not installed:
  // look it up first.
  static constexpr char kSchema[] = "org.gnome.desktop.default-applications.terminal";
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  if (!source) return {};
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (!schema) return {};
  const bool hasExec = g_settings_schema_has_key(schema, "exec");
  g_settings_schema_unref(schema);
  if (!hasExec) return {};
  GObjectPtr<GSettings> settings(g_settings_new(kSchema));
  GString_ exec(g_settings_get_string(settings.get(), "exec"));
  return Utf8(exec.get()).trimmed();
}
