#pragma once
// FolderModel: the items of one folder, listed on a worker thread in batches
// and kept sorted off the GUI thread; one row per item, one column per detail.
//
// Threads: the GUI thread owns the model and everything it shows. A listing
// runs on a worker and hands batches of plain values to the GUI thread; every
// batch carries the load generation, and a batch of a folder the model has
// left is dropped. Type names and icons are computed on demand for what is
// shown or sorted, and cached per extension and MIME type. What is painted
// never waits for the type database: until it is read, files show a generic
// icon and no type, and the rows shown so get dataChanged when it is.
//
// Work on the rows (sorting a large folder, reloading, looking at many
// changed names) runs one job at a time on a worker, over a copy of the rows
// taken at a revision; its result is applied only if the rows are still at
// that revision, else the job runs again. A few changed names are looked at
// without a copy of the rows: the GUI thread finds their rows when the
// result arrives, so the work after a change stays small at any size.
// Rows keep their QModelIndexes across re-sorts and reloads (layoutChanged
// with persistent indexes moved), so selection and focus survive. A big
// folder's results reach the model one per pass of the event loop (see
// JobChannel::PaceWhen), so that six views re-laying out never add up.
//
// What the model is doing is one State; what waits for it is PendingWork,
// and ScheduleNext, the one place that starts a job, takes it in the order
// locate, reload (which takes the waiting changes with it), changes, sort.
//
//   State      entered by                              left by
//   Idle       a new model; Clear; any job's result    ScheduleNext starting a job;
//                                                      SetFolder
//   Listing    SetFolder of a valid folder: the rows   its result (loadFinished or
//              come in batches, in listing order       loadFailed)
//   Relisting  ScheduleNext: a reload with no rows     its result (a folder gone:
//              shown (listed like a first listing)     locate)
//   Reloading  ScheduleNext: a reload of the rows      its result
//   Changing   ScheduleNext: changed names             its result
//   Sorting    ScheduleNext: the order is due and      its result
//              the rows are too many to sort at once
//   Locating   ScheduleNext: a job found the folder    its result (folderVanished,
//              missing, or VerifyFolder                or a reload)
//
// SetFolder and Clear leave any state (the jobs they cancel are dropped by
// their generation). A sort is due when the order asked for is not the
// order the rows are in, or a row changed where that order was not kept up
// (a rename while listed, hidden items shown again). IsConsistent checks
// what must hold between any two steps.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QItemSelection>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/FolderItem.h"
#include "platform/shell/model/FolderJobs.h"
#include "platform/shell/model/FolderSort.h"  // TFileSort, TSortDirection
#include "platform/shell/model/NameFilter.h"

class FolderModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Extra roles beyond Qt's display, decoration, edit and tooltip roles.
  enum Role {
    NamespaceRole = Qt::UserRole + 1,  // TNamespace of the item
    RawNameRole,                       // QByteArray: the name's raw bytes
    IsFolderRole,                      // bool: opens as a folder in the pane
    SizeRole,                          // qint64 bytes (-1 for folders)
    ModifiedRole,                      // QDateTime
    MimeTypeRole,                      // QString MIME type name
    HintRole,                          // QString: detailed hint text
    ThumbnailRole,                     // QImage, when one has been made
    IsHiddenRole,                      // bool: a dot-file or named in ".hidden"
    // A location's item: where it leads (a mountable's target, a trashed
    // item's file), and a trashed item's original path (QByteArray, raw).
    TargetUriRole,
    OriginalPathRole,
  };

  explicit FolderModel(QObject* parent = nullptr);
  ~FolderModel() override;

  // Starts listing `folder` (an empty model at once, then batches).
  void SetFolder(const TNamespace& folder);
  const TNamespace& Folder() const;
  // Lists the current folder again, keeping rows that still exist (their
  // QModelIndexes stay valid), so that selection and focus survive. While a
  // listing of the folder is running and its change watch has been armed
  // since before that listing began, the refresh joins that listing.
  void Reload();
  // The change watch on the folder was armed just now: lists again if that
  // was after the current rows' listing began.
  void WatchArmed();
  // Listings started by all models (first loads and reloads), for tests.
  static quint64 ListingsStarted();
  // Empties the model but keeps the folder (an inactive pane).
  void Clear();
  // True from SetFolder or Reload until LoadFinished or LoadFailed.
  bool IsLoading() const;

  // What the model is doing (the table above).
  enum class State : quint8 { Idle, Listing, Relisting, Reloading, Changing, Sorting, Locating };
  State CurrentState() const { return state_; }
  static const char* StateName(State state);
  // Whether the rows, the hidden items kept apart, the lookups, the
  // persistent indexes and the work waiting agree with each other and with
  // the state; when not, `why` says what is wrong (naming the rows). Costs
  // O(n log n): for tests and debug checks, not for the paths users wait on.
  bool IsConsistent(QString* why = nullptr) const;
  // The errno of the last first listing that failed (0: it did not fail).
  int ListingError() const { return listingError_; }
  // The directory whose entries are the rows: the folder's path, the
  // desktop directory for the Desktop, a location's URI, "" for Computer.
  QByteArray RawDirectory() const { return dir_; }

  // Which entries are listed: all by default. Takes effect at the next
  // listing (SetFolder or Reload).
  void SetFileObjects(bool folders, bool nonFolders, bool hidden);
  // Whether hidden items (listed, see SetFileObjects) are rows. Hidden
  // items that are not shown are kept apart, so that showing them again
  // takes no new listing; only a change during a folder's first listing
  // lists it afresh.
  bool ShowHidden() const { return options_.showHidden; }
  void SetShowHidden(bool show);
  // Hidden items kept apart (not rows) now.
  int HiddenApart() const { return int(apart_.size()); }

  // The quick filter: only items whose names it lets through are rows; the
  // others are kept apart as hidden items are, so that a looser filter
  // takes no listing. It holds across reloads, changes and folders (the
  // pane clears it). Up to a few thousand items are filtered at once;
  // more on a worker (filterApplied when the rows follow it). Null: none.
  void SetNameFilter(NameFilterPtr filter);
  const NameFilterPtr& GetNameFilter() const { return filter_; }
  // Items the filter keeps out of the rows now.
  int FilteredOut() const { return int(filtered_.size()); }
  // Whether the filter keeps out the entry of this raw name (a look at
  // each item kept out: for a few names, not for every row).
  bool IsFilteredOut(QByteArrayView rawName) const;
  // True while the rows do not follow the filter set last yet.
  bool IsFiltering() const { return filterJob_ != 0; }

  // Column captions of the current folder ("Name", "Size", "Type",
  // "Date Modified" for file-system folders; "Name", "Type", "Total Size",
  // "Free Space" for Computer; the trash adds "Original Location" and
  // "Date Deleted").
  QStringList ColumnCaptions() const;

  // Sorting. column -1 keeps the listing order; otherwise folders come
  // first. A small folder is sorted at once; a large one on a worker, and
  // the rows move when it is done (Sorted).
  void SortTree(int column, TSortDirection direction);
  int SortColumn() const;
  TSortDirection SortDirection() const;
  TFileSort FileSort() const;
  // Sorts again when the Type column is the sort column.
  void SetFileSort(TFileSort sort);
  // True while the rows are not yet in the order SortTree asked for.
  bool IsSorting() const;

  // Item access.
  TNamespace ItemNamespace(const QModelIndex& index) const;
  QByteArray ItemRawName(const QModelIndex& index) const;
  // The row of the item with this full path (raw bytes or text), or invalid.
  QModelIndex IndexOfPath(const QByteArray& rawPath) const;
  QModelIndex IndexOfPath(const QString& path) const;
  // The row of an item (also Home and Computer on the Desktop), or invalid.
  QModelIndex IndexOf(const TNamespace& item) const;
  // The row of the entry with this raw name in RawDirectory(), or invalid.
  QModelIndex IndexOfName(const QByteArray& rawName) const;

  // Folders, files and the files' bytes among the rows of `rows` (a
  // selection's ranges), read straight from the rows: every row of a large
  // folder costs well under a millisecond.
  struct Totals {
    int folders = 0;
    int files = 0;
    qint64 bytes = 0;
  };
  Totals RowTotals(const QItemSelection& rows) const;

  // Incremental updates: these names in the current folder have changed (were
  // created, removed, renamed, written). They are looked at again off the GUI
  // thread, then rows are inserted, updated or removed in place.
  void ApplyChanges(const QList<QByteArray>& names);

  // The folder may be gone (the notifier said so). Looks on a worker,
  // starting at the folder itself: lists it again when it is there (made
  // anew at once), else emits FolderVanished with the nearest folder above
  // it that exists.
  void VerifyFolder();

  // An item of the folder was renamed on disk (by the file operations):
  // its row takes the new name at once, keeping its place in the selection,
  // and moves to where the order puts it. The notifier's report of the same
  // rename then finds the row as it is. Returns the row (invalid when the
  // item is not shown; the notifier brings the new name then).
  QModelIndex ShowRenamed(const QByteArray& fromName, const QByteArray& toName);

  // The rows of the `count` longest names by their bytes, longest first: the
  // candidates for the widest name on screen, found without making a text
  // of every name.
  std::vector<int> LongestNameRows(size_t count) const;

  // A thumbnail made for an item (ThumbnailRole), until the item changes.
  void SetThumbnail(const QModelIndex& index, const QImage& image);

  // QAbstractItemModel
  // Views ask for an index per row every time they lay the rows out: no
  // calls through rowCount and columnCount for each.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

 signals:
  void loadStarted();
  void firstBatch();    // the first rows of a listing arrived
  void loadFinished();  // listed and sorted
  // The listing failed: permission denied, folder gone ... (a clear message).
  void loadFailed(const QString& message);
  // The shown folder no longer exists (deleted, unmounted); `nearest` is
  // the nearest folder above it that does.
  void folderVanished(const TNamespace& nearest);
  void sorted();          // the rows took the order SortTree asked for
  void changesApplied();  // the names given to ApplyChanges are shown as they are now
  // ShowRenamed gave a row its new name; `index` is the row.
  void renamed(const QModelIndex& index);
  // The rows follow the filter set last (SetNameFilter).
  void filterApplied();

 private:
  // Everything below is owned by and touched on the GUI thread only.

  // Work that waits for the job under way (ScheduleNext takes it).
  struct PendingWork {
    bool locate = false;        // a job found the folder missing: look where it is
    bool reload = false;        // list again, keeping the rows that stay
    QList<QByteArray> changes;  // names to look at again
    bool resort = false;        // a row changed where the order was not kept up
  };

  void StartLoad(State listing);
  // For a listing about to start: waits for the folder's watch when one was
  // asked for (see ListJob::awaitWatch).
  std::function<void(std::chrono::milliseconds)> WatchArming() const;
  // True when the listing in flight gives what a new one would (Reload).
  bool ListingInFlightSuffices() const;
  bool IsFirstListing() const { return state_ == State::Listing || state_ == State::Relisting; }
  void StartReload();
  void StartChanges();
  void StartSort();
  void StartLocate();
  void ScheduleNext();
  void CancelJobs();
  // Forgets every row; between beginResetModel and endResetModel.
  void DropRows();
  RowSnapshot Snapshot() const;
  // The rows' names only, for a reload to find them again.
  RowSnapshot NameSnapshot() const;
  void AddStore(const NameStorePtr& store);
  void AppendRows(FolderRows&& rows);
  void OnListBatch(const std::shared_ptr<ListBatch>& batch);
  void OnListDone(const std::shared_ptr<ListResult>& result);
  void OnReloadDone(const std::shared_ptr<ListResult>& result);
  void OnChangesDone(const std::shared_ptr<ChangeResult>& result);
  void OnSortDone(const std::shared_ptr<SortResult>& result);
  void OnLocated(const std::shared_ptr<LocateResult>& result);
  // A job's result for this generation, in the state that started the job:
  // the model leaves that state (to Idle) and the result is applied.
  bool Accept(quint64 generation, std::initializer_list<State> expected);
  // A job found the folder missing: looks where it is before giving up.
  void FolderGone();
  // Rows of the entries with these raw names (-1: not shown), in one pass.
  std::vector<int> RowsOfNames(const std::vector<QByteArrayView>& names) const;
  // Drops items whose names are shown already (renamed during a listing).
  void DropShownNames(FolderRows& rows) const;
  // Re-layouts: `newToOld` is a permutation of the rows; `oldToNew` maps
  // each old row to its new one or -1 (the item is gone).
  void ApplyPermutation(const std::vector<quint32>& newToOld);
  void ApplyReplacement(FolderRows&& rows, const std::vector<int>& oldToNew);
  // The same rows in another order, sorted on a worker: `rowOfSeq` gives
  // the new row of each listing number.
  void ApplySortedRows(FolderRows&& rows, const std::vector<quint32>& rowOfSeq);
  void ApplyRowChanges(std::vector<ChangeResult::Change>& changes);
  void ShowApart();
  void PutHiddenApart();
  void UpdateApart(const QList<QByteArray>& names, FolderRows&& apart);
  void MoveToSortedPosition(int row);
  int SortedInsertRow(const FolderItem& item) const;
  void SortDone(const SortKey& key);
  bool InOrderFor(const SortKey& key) const;
  // The rows are in no order any more (they are gone): any order holds.
  void ForgetOrder();

  // The quick filter (FolderModelFilter.cpp).
  struct FilterResult;
  bool Passes(const FolderItem& item) const;
  void StartFilter();
  void OnFilterDone(const std::shared_ptr<FilterResult>& result);
  void ApplyFilterResult(FilterResult& result);
  // Moves the items of `rows` that the filter keeps out to filtered_ and
  // returns each old place's new one (-1: kept out); empty when all stay.
  std::vector<int> KeepOut(FolderRows& rows);
  static void RemapAfterKeepOut(std::vector<int>& oldToNew, const std::vector<int>& newOfOld);
  // Changed items that the filter keeps out go to filtered_, not the rows.
  void KeepOutChanges(std::vector<ChangeResult::Change>& changes);
  // Items kept out whose names changed: the change brings them anew.
  void ForgetFiltered(const QList<QByteArray>& names);
  // Hidden items kept out go apart with the other hidden items.
  void FilteredHiddenApart();
  // A listing's result, from its worker: a big one comes with what the
  // filter the listing started under makes of its rows, worked out there,
  // so that the GUI thread matches no name of it (OnListDoneFiltered).
  static void PostListDone(JobChannel& channel, const NameFilterPtr& filter,
                           std::shared_ptr<ListResult> result);
  void OnListDoneFiltered(const std::shared_ptr<ListResult>& result, const NameFilterPtr& filter,
                          const std::shared_ptr<const std::vector<bool>>& passes);
  // What OnListDoneFiltered brought, for KeepOut of the result's rows
  // (known by their address) while the filter is still the one it was for.
  struct Matched {
    const FolderItem* rows = nullptr;
    size_t count = 0;
    NameFilterPtr filter;
    std::shared_ptr<const std::vector<bool>> passes;
  };
  Matched matched_;

  // IsConsistent's parts (FolderModelCheck.cpp); each adds what it finds.
  void CheckState(QStringList& faults) const;
  void CheckOrder(QStringList& faults) const;
  void CheckNames(QStringList& faults) const;
  void CheckLookups(QStringList& faults) const;
  void CheckKind(QStringList& faults) const;
  QString RowText(size_t row) const;

  QString DisplayName(const FolderItem& item) const;
  // A location's folder (FolderModelLocation.cpp).
  bool IsTrashFolder() const;
  QString LocationDisplayName(const FolderItem& item) const;
  QString LocationColumnText(const FolderItem& item, int column) const;
  QVariant LocationData(const FolderItem& item, int role) const;
  QModelIndex IndexOfLocation(const QByteArray& uri) const;
  QString DisplayText(const FolderItem& item, int column, int row) const;
  QString HintText(const FolderItem& item, int row) const;
  QIcon ItemIcon(const FolderItem& item, int row) const;
  // The type of the item at `row` as far as it is known without waiting for
  // the type database: FileTypes::kNotYet while it is being read.
  quint32 ShownType(const FolderItem& item, int row) const;
  QString TypeText(const FolderItem& item, int row) const;
  void OnTypesLoaded();
  const VolumeInfo* Volume(const FolderItem& item) const;

  std::shared_ptr<JobChannel> channel_;
  std::shared_ptr<std::atomic<qint64>> listStarted_;  // of the listing in flight
  CancelFlag cancel_;
  TNamespace folder_;
  FolderKind kind_ = FolderKind::Directory;
  QByteArray dir_;
  FolderRows items_;
  FolderRows apart_;     // hidden items while they are not shown
  FolderRows filtered_;  // items the quick filter keeps out
  NameFilterPtr filter_;
  quint64 filterJob_ = 0;             // the filter job in flight (its number), 0: none
  quint64 filteredRevision_ = 0;      // one per change of filtered_
  std::vector<NameStorePtr> stores_;  // keep the rows' names alive
  NameStorePtr renamed_;              // names given by ShowRenamed
  VolumeTable volumes_;
  QHash<QByteArray, QImage> thumbnails_;  // by raw name
  ListOptions options_;
  SortKey key_;             // the order asked for
  SortKey orderKey_;        // the order the rows are in
  quint64 generation_ = 0;  // one per folder shown; results of others are dropped
  quint64 revision_ = 0;    // one per change of the rows' number or order
  quint32 nextSeq_ = 0;     // listing number of the next item added
  State state_ = State::Idle;
  PendingWork pending_;
  int listingError_ = 0;
  // Rows shown without their types while the type database was read; they
  // are told to paint again (dataChanged) when it is. first < 0: none wait.
  mutable int typesWaitFirst_ = -1, typesWaitLast_ = -1;
  // New names given by renames during a first listing (Listing, Relisting):
  // the listing may deliver them too.
  QSet<QByteArray> renamedWhileLoading_;
  // A location's details of its rows, and those a reload under way fills.
  LocationEntriesPtr entries_, reloadEntries_;
};
