/*
 * Lists a folder through GIO into folder rows, and looks up a single child in the same way. Both
 * routes go through FillItem, which turns a GFileInfo into a FolderItem and puts what the row
 * cannot hold into a side table keyed by the raw name. ListLocation then filters the item and adds
 * it to the main rows or to those set apart. A failed listing comes back as an error number with
 * GIO's text, which LocationErrorMessage can word for the person.
 */
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <cerrno>

#include "platform/shell/core/LocationUri.h"
#include "platform/shell/locations/GioPrivate.h"
#include "platform/shell/locations/LocationLister.h"

namespace {

// What a listing asks of every item: enough for the four columns, hidden
// items, the trash's two and where a mountable leads. No content type: on
// a remote folder that would read every file.
constexpr char kListAttributes[] =
    "standard::name,standard::display-name,standard::type,standard::size,standard::is-hidden,"
    "standard::is-symlink,standard::target-uri,time::modified,unix::mode,access::can-rename,"
    "trash::orig-path,trash::deletion-date";

// Progress is told every so many items (GVfs fetches them in lumps of its
// own, so most calls return at once).
constexpr int kProgressEvery = 64;

// Expects an info queried with kListAttributes. `entries` may be null, and then just the row is
// filled.
void FillItem(GFileInfo* info, NameStore& names, FolderItem& item, LocationEntryTable* entries) {
  const char* name = g_file_info_get_name(info);
  const QByteArray raw(name ? name : "");
  item.name = names.Add(raw);
  // The length has 16 bits: a name of 70000 bytes is recorded as 65535 instead of wrapping round
  // to 4464.
  item.nameLen = quint16(std::min<qsizetype>(raw.size(), 0xFFFF));
  item.flags = 0;
  item.type = FolderItem::kNoType;
  const GFileType type = g_file_info_get_file_type(info);
  // Mountables, and shortcuts that have a target, lead somewhere as folders do, so they are
  // flagged as folders and get size 0.
  const bool folder = type == G_FILE_TYPE_DIRECTORY || type == G_FILE_TYPE_MOUNTABLE ||
                      (type == G_FILE_TYPE_SHORTCUT &&
                       g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_STANDARD_TARGET_URI));
  if (folder) item.flags |= FolderItem::IsDir;
  if (g_file_info_get_is_symlink(info)) item.flags |= FolderItem::IsLink;
  if (g_file_info_get_is_hidden(info) || raw.startsWith('.')) item.flags |= FolderItem::Hidden;
  item.size = folder ? 0 : g_file_info_get_size(info);
  const guint64 seconds = g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_TIME_MODIFIED);
  // Seconds become milliseconds: 1700000000 is stored as 1700000000000. A missing time reads as 0,
  // which the flag below tells from a real 1970.
  item.mtime = qint64(seconds) * 1000;
  // Network neighbourhoods and some servers give no time: shown as none,
  // not as 1970.
  if (!g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_TIME_MODIFIED))
    item.flags |= FolderItem::NoDate;
  const guint32 mode = g_file_info_get_attribute_uint32(info, G_FILE_ATTRIBUTE_UNIX_MODE);
  // A mode of 0 means that the backend gave none. The default carries the type bits too, so it
  // agrees with IsDir.
  item.mode = mode != 0 ? mode : quint32(folder ? (S_IFDIR | 0755) : (S_IFREG | 0644));
  if (!entries) return;
  LocationEntry entry;
  const char* shown = g_file_info_get_display_name(info);
  if (shown && raw != shown) entry.displayName = QString::fromUtf8(shown);
  if (const char* target =
          g_file_info_get_attribute_string(info, G_FILE_ATTRIBUTE_STANDARD_TARGET_URI)) {
    entry.targetUri = QByteArray(target);
  }
  if (const char* orig =
          g_file_info_get_attribute_byte_string(info, G_FILE_ATTRIBUTE_TRASH_ORIG_PATH))
    entry.origPath = QByteArray(orig);
  if (const char* when =
          g_file_info_get_attribute_string(info, G_FILE_ATTRIBUTE_TRASH_DELETION_DATE)) {
    // Local time without a zone, as the trash's info files keep it.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
    if (t.isValid()) entry.deletedMs = t.toMSecsSinceEpoch();
  }
  if (g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_ACCESS_CAN_RENAME))
    entry.canRename = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_RENAME);
  // An entry is stored when it says something the row does not. A ban on renaming counts,
  // permission to rename does not.
  if (!entry.displayName.isEmpty() || !entry.targetUri.isEmpty() || !entry.origPath.isEmpty() ||
      !entry.canRename) {
    entries->Put(raw, std::move(entry));
  }
}

// Frees `error`, which must not be null, so its code and text are read first. `errorText` may be
// null.
int Failed(GError* error, QString* errorText) {
  const int e = ErrnoOfGioError(error);
  if (errorText) *errorText = TextOfGioError(error);
  g_error_free(error);
  return e;
}

}  // namespace

int ListLocation(const QByteArray& uri, const ListOptions& options, NameStore& names,
                 FolderRows& out, LocationEntryTable* entries, const std::atomic<bool>& cancel,
                 const std::function<void()>& progress, FolderRows* apart, QString* errorText) {
  const CancelLink link(cancel);
  const GPtr<GFile> dir(FileForUri(uri));
  GError* error = nullptr;
  // Links are followed here, so a link to a folder has the folder's type and is listed among the
  // folders, with IsLink set as well.
  const GPtr<GFileEnumerator> e(g_file_enumerate_children(
      dir.get(), kListAttributes, G_FILE_QUERY_INFO_NONE, link.Get(), &error));
  if (!e) return Failed(error, errorText);
  for (int n = 1;; ++n) {
    // Null without an error is the end of the folder. After an error, the rows already added stay
    // in `out`.
    const GPtr<GFileInfo> info(g_file_enumerator_next_file(e.get(), link.Get(), &error));
    if (error) return Failed(error, errorText);
    if (!info) break;
    {
      FolderItem item;
      FillItem(info.get(), names, item, entries);
      if (item.nameLen == 0) continue;
      const bool hidden = item.Has(FolderItem::Hidden);
      if (hidden && !options.hidden) continue;
      if (item.IsFolder() ? !options.folders : !options.nonFolders) continue;
      // Hidden items that are wanted but not shown go to `apart` and get no sequence number, so
      // they leave no gaps in the main rows. Without `apart` they join the main rows.
      if (hidden && !options.showHidden && apart) {
        apart->push_back(item);
        continue;
      }
      // The number is the row's index: with three rows in `out` already, this one gets 3.
      item.seq = quint32(out.size());
      out.push_back(item);
    }
    if (n % kProgressEvery != 0) continue;
    if (cancel.load()) return ECANCELED;
    if (progress) progress();
  }
  // Covers the items after the last multiple of 64: of 100 items, the last 36.
  if (progress) progress();
  g_file_enumerator_close(e.get(), nullptr, nullptr);
  return cancel.load() ? ECANCELED : 0;
}

bool StatLocationEntry(const QByteArray& uri, const QByteArray& rawName, NameStore& names,
                       FolderItem& item, LocationEntryTable* entries) {
  const GPtr<GFile> file(FileForUri(LocationChild(uri, rawName)));
  GError* error = nullptr;
  const GPtr<GFileInfo> info(
      g_file_query_info(file.get(), kListAttributes, G_FILE_QUERY_INFO_NONE, nullptr, &error));
  if (!info) {
    g_error_free(error);
    return false;
  }
  FillItem(info.get(), names, item, entries);
  // The hidden and folder filters do not apply here. A nameless item is refused as in
  // ListLocation, though `item` has been written to by then.
  return item.nameLen > 0;
}

QString LocationErrorMessage(const QString& shownFolder, const QString& errorText, int error) {
  const auto tr = [](const char* text) { return QCoreApplication::translate("Locations", text); };
  // Both texts go into one arg() call, so a folder named "%2" keeps its name instead of having the
  // error text put into it.
  if (error == ETIMEDOUT)
    return tr("“%1” cannot be listed: the server does not answer (%2).")
        .arg(shownFolder, errorText);
  if (error == kLocationNotMounted)
    return tr("“%1” is not connected: %2").arg(shownFolder, errorText);
  return tr("“%1” cannot be listed: %2").arg(shownFolder, errorText);
}
