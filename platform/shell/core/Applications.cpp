// GLib first: its headers use names ("signals") that Qt defines as macros.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/shell/core/Applications.h"

#include <algorithm>
#include <memory>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/jobs/Jobs.h"

namespace {

// Drops the one reference a GIO call gave its caller, so early returns need no cleanup. Use it for
// owned results only: wrapping a borrowed pointer, such as the icon in IconNameOf, would release a
// reference that belongs to the app.
template <class T>
struct GObjectDeleter {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Releases strings that GLib allocated and the caller owns.
struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

// Null becomes an empty QString, so a missing id or icon path needs no check at the call.
QString Utf8(const char* text) {
  return text ? QString::fromUtf8(text) : QString();
}

// Takes the first name of a themed icon, or the local path of a file icon, so the result may be a
// path instead of a name. Any other kind of icon, or a file without a local path, gives an empty
// string.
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
    // The URL's buffer dies at the end of each pass, so the list gets its own copy, which Launch
    // frees with g_free. Appending keeps the files in the order given.
    uris = g_list_append(uris, g_strdup(uri.constData()));
  }
  return uris;
}

// The last step of both launch functions. An empty string means started; otherwise the sentence
// carries GIO's reason when there is one.
QString Launch(GAppInfo* app, const QList<QByteArray>& rawPaths) {
  GList* uris = UriList(rawPaths);
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_uris(app, uris, nullptr, &error);
  // Freed before the outcome is looked at, so that success and failure both release the list and
  // its strings.
  g_list_free_full(uris, g_free);
  if (ok) return {};
  const QString why = error ? Utf8(error->message) : QString();
  if (error) g_error_free(error);
  const QString name = Utf8(g_app_info_get_name(app));
  return why.isEmpty() ? QStringLiteral("%1 could not be started.").arg(name)
                       : QStringLiteral("%1 could not be started: %2").arg(name, why);
}

}  // namespace

// Runs the default through `add` first, then the applications GIO recommends. The default may turn
// up again among those; the id check drops the second copy and keeps the flagged one. Default A
// with recommended B, A, C gives A, B, C.
QList<TApplicationInfo> ApplicationsForType(const QString& mimeType) {
  QList<TApplicationInfo> apps;
  if (mimeType.isEmpty()) return apps;
  const QByteArray type = mimeType.toUtf8();
  GObjectPtr<GAppInfo> def(g_app_info_get_default_for_type(type.constData(), FALSE));
  const char* defId = def ? g_app_info_get_id(def.get()) : nullptr;
  auto add = [&](GAppInfo* app, bool isDefault) {
    // The default is listed even when its entry is hidden from menus, since it is what
    // LaunchDefaultApplication would start.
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
  // LaunchApplication finds programs by id, so a default without one is not added here.
  if (def && defId) add(def.get(), true);
  GList* recommended = g_app_info_get_recommended_for_type(type.constData());
  for (GList* l = recommended; l; l = l->next) add(G_APP_INFO(l->data), false);
  // Each info holds its own copies of the strings, so the list and its references can go.
  g_list_free_full(recommended, g_object_unref);
  return apps;
}

// A type without a default leaves the info as constructed: empty id, isDefault false. Unlike in
// ApplicationsForType, a default that has no id is still returned, with its name.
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

QList<TApplicationInfo> AllApplications() {
  QList<TApplicationInfo> apps;
  GList* all = g_app_info_get_all();
  for (GList* l = all; l; l = l->next) {
    GAppInfo* app = G_APP_INFO(l->data);
    if (!g_app_info_should_show(app)) continue;
    TApplicationInfo info;
    info.id = Utf8(g_app_info_get_id(app));
    info.name = Utf8(g_app_info_get_name(app));
    info.iconName = IconNameOf(app);
    // Later lookups go by id, so an entry without one could be shown but not started.
    if (!info.id.isEmpty()) apps.append(info);
  }
  g_list_free_full(all, g_object_unref);
  std::sort(apps.begin(), apps.end(), [](const TApplicationInfo& a, const TApplicationInfo& b) {
    // Compares by the user's locale, so accented names sort where the language puts them, not by
    // code point.
    return QString::localeAwareCompare(a.name, b.name) < 0;
  });
  return apps;
}

namespace {

// Marking an application as last used leaves the type's default as it is. A failure without a
// GError still gives a text, because callers read an empty string as success.
QString Remember(GAppInfo* app, const QString& mimeType, bool asDefault) {
  const QByteArray type = mimeType.toUtf8();
  GError* error = nullptr;
  const gboolean ok = asDefault
                          ? g_app_info_set_as_default_for_type(app, type.constData(), &error)
                          : g_app_info_set_as_last_used_for_type(app, type.constData(), &error);
  if (ok) return {};
  const QString why = error ? Utf8(error->message) : QStringLiteral("GIO refused.");
  if (error) g_error_free(error);
  return why;
}

}  // namespace

QString RememberApplicationForType(const QString& applicationId, const QString& mimeType,
                                   bool asDefault) {
  const QByteArray id = applicationId.toUtf8();
  // The id is looked up afresh, so an application removed since the caller listed it ends in the
  // message below.
  GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(id.constData()));
  if (!app) return QStringLiteral("The application “%1” is not installed.").arg(applicationId);
  return Remember(G_APP_INFO(app.get()), mimeType, asDefault);
}

// Builds a GIO application from the command, has Remember store it for the type, then finds the id
// it was given. `error` is written without a null check, so it must point to a string; it stays
// untouched on success.
QString ApplicationFromCommand(const QString& commandLine, const QString& mimeType, bool asDefault,
                               QString* error) {
  const QString line = commandLine.trimmed();
  if (line.isEmpty()) {
    *error = QStringLiteral("Type a command to open the files with.");
    return {};
  }
  // The program is the text up to the first space: "gimp --new-instance" gives "gimp". It becomes
  // the application's name, and the search at the end compares against it.
  const QByteArray cmd = line.toUtf8();
  // The name the desktop shows for it: the program's own.
  const QByteArray program = cmd.split(' ').first();
  GError* gerror = nullptr;
  // Declared as taking URLs, because Launch hands over file URLs.
  GObjectPtr<GAppInfo> app(g_app_info_create_from_commandline(
      cmd.constData(), program.constData(), G_APP_INFO_CREATE_SUPPORTS_URIS, &gerror));
  if (!app) {
    *error = gerror ? Utf8(gerror->message) : QStringLiteral("The command cannot be used.");
    if (gerror) g_error_free(gerror);
    return {};
  }
  // Remembering writes the user's desktop entry, which gives it an id.
  if (const QString why = Remember(app.get(), mimeType, asDefault); !why.isEmpty()) {
    *error = why;
    return {};
  }
  const QString id = Utf8(g_app_info_get_id(app.get()));
  if (!id.isEmpty()) return id;
  // Not every GIO names what it wrote: it is among the type's own now.
  const QList<TApplicationInfo> apps = ApplicationsForType(mimeType);
  // The first entry of that name wins, so the order matters: the default comes before the
  // recommended ones.
  for (const TApplicationInfo& a : apps)
    if (a.name == QString::fromUtf8(program)) return a.id;
  *error = QStringLiteral("The command was remembered, but could not be found again.");
  return {};
}

QString GuessTypeOfName(const QByteArray& rawName) {
  gboolean uncertain = FALSE;
  // With no data and a length of 0, GIO can go by the name only. `uncertain` is not passed on, so
  // a weak guess looks like a firm one.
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

// The channel is made on the calling thread before the worker starts, and the worker holds copies
// of the id and paths, so nothing refers to the caller's arguments after the return. The lambda is
// mutable so that it can move `done` into the posted call.
void LaunchApplicationAsync(const QString& applicationId, const QList<QByteArray>& rawPaths,
                            QObject* receiver, std::function<void(QString error)> done) {
  // One step, and a started program cannot be called back: no cancel flag.
  StartWorker([applicationId, rawPaths, channel = MakeClosingChannel(receiver),
               done = std::move(done)]() mutable {
    QString error = LaunchApplication(applicationId, rawPaths);
    channel->Post([done = std::move(done), error = std::move(error)] { done(error); });
  });
}

QString LaunchDefaultApplication(const QByteArray& rawPath, const QString& mimeType,
                                 const QString& typeName) {
  // Only the last component is judged: "/a.d/notes.txt" is guessed from "notes.txt".
  const QString type = mimeType.isEmpty() ? GuessTypeOfName(BaseName(rawPath)) : mimeType;
  const QByteArray t = type.toUtf8();
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(t.constData(), FALSE));
  if (!app) {
    // Named as people know it ("Zip archive"), not by its MIME name.
    QString named = typeName;
    if (named.isEmpty()) {
      GString_ content(g_content_type_from_mime_type(t.constData()));
      GString_ description(content ? g_content_type_get_description(content.get()) : nullptr);
      named = Utf8(description.get());
    }
    // Last resort after the caller's description and GIO's own: the MIME type itself.
    if (named.isEmpty()) named = type;
    return QStringLiteral(
               "No application is set to open files of the type “%1”. Choose one "
               "under Open With.")
        .arg(named);
  }
  return Launch(app.get(), {rawPath});
}

// Works as LaunchApplicationAsync does; guessing the type and looking up the default also happen
// on the worker.
void LaunchDefaultApplicationAsync(const QByteArray& rawPath, const QString& mimeType,
                                   const QString& typeName, QObject* receiver,
                                   std::function<void(QString error)> done) {
  StartWorker([rawPath, mimeType, typeName, channel = MakeClosingChannel(receiver),
               done = std::move(done)]() mutable {
    QString error = LaunchDefaultApplication(rawPath, mimeType, typeName);
    channel->Post([done = std::move(done), error = std::move(error)] { done(error); });
  });
}

QString DesktopTerminal() {
  // g_settings_new aborts the program on a schema that is not installed:
  // look it up first.
  static constexpr char kSchema[] = "org.gnome.desktop.default-applications.terminal";
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  if (!source) return {};
  // TRUE searches the parent sources too, not just the first one. The result is an owned
  // reference, released before the key test can return.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (!schema) return {};
  // Reading a key the schema lacks is fatal in GSettings as well, so the schema's presence alone
  // is not enough.
  const bool hasExec = g_settings_schema_has_key(schema, "exec");
  g_settings_schema_unref(schema);
  if (!hasExec) return {};
  GObjectPtr<GSettings> settings(g_settings_new(kSchema));
  GString_ exec(g_settings_get_string(settings.get(), "exec"));
  // Trimming makes a setting of blanks alone read as none.
  return Utf8(exec.get()).trimmed();
}
