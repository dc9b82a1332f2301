#pragma once
// What the Properties window shows of items, read from the disk: one item's
// facts, and the total of items and everything in their folders. Both read
// the disk: call them on a worker.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

// What the job found, as plain values.
struct TPropertiesFacts {
  int error = 0;  // errno of the first item's lstat
  qint64 size = 0;
  qint64 modified = 0, accessed = 0;  // seconds since the epoch
  QString owner, group;
  quint32 mode = 0;
  QByteArray linkTarget;  // a symbolic link: where it points
};

struct TPropertiesTotal {
  qint64 bytes = 0, files = 0, folders = 0;
  int unreadable = 0;  // folders that could not be read
  bool done = false;
};

// The facts of one item (not following a link; its target is read).
TPropertiesFacts ReadItemFacts(const QByteArray& path);

// Adds up the items and what their folders hold, all the way down: links
// are counted, not followed, and other file systems mounted inside are
// left out (like du -x). The items that are folders count among the
// folders only with countTopFolders. `progress` hears the total so far
// after each entry. The total is done unless `cancel` was raised.
TPropertiesTotal MeasureItems(const QList<QByteArray>& paths, bool countTopFolders,
                              const std::atomic<bool>& cancel,
                              const std::function<void(const TPropertiesTotal&)>& progress = {});
