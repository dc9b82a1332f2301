// GLib first: its headers use names ("signals") that Qt defines as macros.
#include <glib.h>

#include "platform/shell/core/DesktopEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/shell/core/OwnFile.h"

namespace {

struct KeyFileUnref {
  void operator()(GKeyFile* f) const { g_key_file_unref(f); }
};
struct GFree {
  void operator()(void* p) const { g_free(p); }
};
struct StrvFree {
  void operator()(char** v) const { g_strfreev(v); }
};

// The text a call gave, or nothing when it failed (and the error it set).
std::optional<QString> Take(char* text, GError* error) {
  std::unique_ptr<char, GFree> owned(text);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  if (!owned) return std::nullopt;
  return QString::fromUtf8(owned.get());
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::Read(const QByteArray& rawPath, const QByteArray& group,
                                               qsizetype maxBytes) {
  // Installed entries are often links into a package's folder: followed.
  const std::optional<QByteArray> content = ReadOwnFile(rawPath, maxBytes, true);
  if (!content) return std::nullopt;
  return Parse(*content, group);
}

std::optional<DesktopEntry> DesktopEntry::Parse(QByteArrayView content, const QByteArray& group) {
  std::unique_ptr<GKeyFile, KeyFileUnref> file(g_key_file_new());
  // Every translation is kept, so that what a key reads never depends on
  // the user's language.
  if (!g_key_file_load_from_data(file.get(), content.data(), gsize(content.size()),
                                 G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
    return std::nullopt;
  const char* g = group.constData();
  std::unique_ptr<char*, StrvFree> keys(g_key_file_get_keys(file.get(), g, nullptr, nullptr));
  if (!keys) return std::nullopt;
  DesktopEntry entry;
  for (char** k = keys.get(); *k; ++k) {
    Key key;
    GError* error = nullptr;
    char* text = g_key_file_get_string(file.get(), g, *k, &error);
    const std::optional<QString> value = Take(text, error);
    gsize length = 0;
    std::unique_ptr<char*, StrvFree> items(
        g_key_file_get_string_list(file.get(), g, *k, &length, nullptr));
    if (!value && !items) continue;
    key.text = value.value_or(QString());
    for (gsize i = 0; items && i < length; ++i) {
      const QString item = QString::fromUtf8(items.get()[i]).trimmed();
      if (!item.isEmpty()) key.list << item;
    }
    error = nullptr;
    key.flag = g_key_file_get_boolean(file.get(), g, *k, &error);
    if (error) {
      g_error_free(error);
      key.flag = false;
    }
    entry.keys_.insert(QString::fromUtf8(*k), std::move(key));
  }
  return entry;
}
