#pragma once
// The work a folder model hands to worker threads, as plain values in and
// plain values out: listing (first load and reload), looking at changed
// names, and sorting. A job runs on a thread of its own (a listing may hang
// on a dead network mount without holding up anything else) and reports
// through callbacks; the model posts the results to its own thread.
#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/core/Volumes.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/LocationEntries.h"
#include "platform/shell/model/FolderItem.h"
#include "platform/shell/model/FolderLister.h"
#include "platform/shell/model/FolderSort.h"

using VolumeTable = std::shared_ptr<const std::vector<VolumeInfo>>;

// Location: a folder beyond the local disk, listed through GIO; `dir` is
// its URI.
enum class FolderKind { Desktop, Computer, Directory, Location };

// What a reload needs of a shown row to find it again: its name and
// whether it is one of the Desktop's own items (16 bytes, not a row's 40:
// the copy is made on the GUI thread).
struct ShownName {
  const char* name = nullptr;
  quint16 nameLen = 0;
  quint8 virtualFlags = 0;
};
using ShownNames = std::vector<ShownName, RowAllocator<ShownName>>;

// The rows a model shows, copied for a job (the names stay alive with `keep`):
// whole rows, or for a reload only their names.
struct RowSnapshot {
  quint64 revision = 0;
  FolderRows items;
  ShownNames names;
  std::vector<NameStorePtr> keep;
};

struct ListJob {
  quint64 generation = 0;
  FolderKind kind = FolderKind::Directory;
  QByteArray dir;  // the directory listed ("" for Computer)
  ListOptions options;
  SortKey key;
  bool reload = false;  // no batches; the result is matched against `snapshot`
  RowSnapshot snapshot;
  CancelFlag cancel;
  // Called by the worker before it opens the folder: waits a moment for the
  // folder's change watch to be armed, so that a change made while the
  // listing runs is reported (empty: no watch is coming).
  std::function<void(std::chrono::milliseconds)> awaitWatch;
  // Set by the worker (steady clock ns) before it reads the folder.
  std::shared_ptr<std::atomic<qint64>> started;
  LocationEntriesPtr entries;  // Location: what the items' rows do not hold
};

struct ListBatch {
  quint64 generation = 0;
  NameStorePtr names;
  FolderRows items;        // in listing order
  size_t listedSoFar = 0;  // items listed when the batch was sent
  size_t expected = 0;     // items the folder's size suggests (0: unknown)
};

struct ListResult {
  quint64 generation = 0;
  quint64 revision = 0;  // reload: the snapshot's
  bool reload = false;
  bool showHidden = true;  // the choice the listing was made for
  int error = 0;           // errno of a failed listing
  QString errorText;       // a location's failure in GIO's words
  NameStorePtr names;
  VolumeTable volumes;
  SortKey key;  // the order the result is in
  // First load, nothing sent yet: `items` holds all, sorted.
  // First load after batches: `tail` the items not yet sent, in listing
  // order; `items` all of them, sorted; `rowOfSeq` the sorted row of each
  // listing number. The model shows the tail, then swaps in `items`, so
  // that the GUI thread neither sorts nor gathers.
  // Reload: `items` all, sorted, and `oldToNew`: snapshot row -> new row or -1.
  FolderRows items;
  FolderRows tail;
  std::vector<quint32> rowOfSeq;
  std::vector<int> oldToNew;
  // Hidden items listed apart while they are not shown (ListOptions).
  FolderRows apart;
};

// Looks at changed names. Few names: only the names are looked at, and the
// GUI thread finds their rows (one pass over the rows, no copy of them).
// Many names (a snapshot is given): the new rows are built and sorted here.
struct ChangeJob {
  quint64 generation = 0;
  FolderKind kind = FolderKind::Directory;
  QByteArray dir;
  QList<QByteArray> names;
  ListOptions options;
  SortKey key;
  quint32 nextSeq = 0;
  bool withSnapshot = false;
  RowSnapshot snapshot;
  LocationEntriesPtr entries;  // Location
};

struct ChangeResult {
  struct Change {
    QByteArray name;
    int oldRow = -1;      // the row in the snapshot, -1 when not shown or no snapshot
    bool exists = false;  // on disk now (then `item` holds it)
    FolderItem item;
  };
  quint64 generation = 0;
  quint64 revision = 0;
  bool showHidden = true;   // the choice the names were looked at for
  int error = 0;            // errno when the folder cannot be opened
  QList<QByteArray> names;  // as asked (to ask again when the rows moved meanwhile)
  NameStorePtr store;
  std::vector<Change> changes;  // rows to remove, update or insert
  // Many changes: the new rows, sorted, with the snapshot row -> new row map.
  bool replaced = false;
  FolderRows items;
  std::vector<int> oldToNew;
  quint32 nextSeq = 0;
  // Changed names that exist as hidden items while those are not shown.
  FolderRows apart;
};

struct SortJob {
  quint64 generation = 0;
  SortKey key;
  VolumeTable volumes;
  RowSnapshot snapshot;
  CancelFlag cancel;
};

struct SortResult {
  quint64 generation = 0;
  quint64 revision = 0;
  SortKey key;
  std::vector<quint32> order;  // new row -> snapshot row
};

// Where a folder that seemed gone is: the folder itself when it exists again
// (made anew at once by a build or checkout tool), else the nearest folder
// above it that exists.
struct LocateJob {
  quint64 generation = 0;
  TNamespace folder;
};

struct LocateResult {
  quint64 generation = 0;
  bool exists = false;  // the folder itself is there
  TNamespace nearest;
};

// Above this many added, removed or updated rows, a change is applied as one
// re-layout instead of row by row (each row insertion moves the rows below).
constexpr size_t kMaxRowByRowChanges = 200;

void RunListJob(const ListJob& job, const std::function<void(std::shared_ptr<ListBatch>)>& onBatch,
                const std::function<void(std::shared_ptr<ListResult>)>& onDone);
std::shared_ptr<ChangeResult> RunChangeJob(const ChangeJob& job);
std::shared_ptr<SortResult> RunSortJob(const SortJob& job);
std::shared_ptr<LocateResult> RunLocateJob(const LocateJob& job);
