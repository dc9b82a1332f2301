#pragma once
// What GIO tells of a location's item beyond what a FolderItem holds: the
// name to show (a trash item's is not its name in the trash), where a
// trashed item came from and when, and where a mountable or shortcut
// leads. Filled by a listing on its worker while the model reads it on the
// GUI thread: a small table with a lock, by the item's raw name.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

struct LocationEntry {
  QString displayName;   // empty: the name itself
  QByteArray targetUri;  // a mountable's or shortcut's target; a trash item's file
  QByteArray origPath;   // a trashed item's original path (raw bytes)
  qint64 deletedMs = 0;  // when it was trashed, ms since the epoch (0: not trashed)
  bool canRename = true;
};

class LocationEntryTable {
 public:
  void Put(const QByteArray& name, LocationEntry entry) {
    std::lock_guard lock(mutex_);
    entries_.insert(name, std::move(entry));
  }
  std::optional<LocationEntry> Find(QByteArrayView name) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(name.toByteArray());
    if (it == entries_.constEnd()) return std::nullopt;
    return *it;
  }

 private:
  mutable std::mutex mutex_;
  QHash<QByteArray, LocationEntry> entries_;
};
using LocationEntriesPtr = std::shared_ptr<LocationEntryTable>;
