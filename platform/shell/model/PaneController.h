#pragma once
// PaneController: what a pane is, without its widgets. It owns the folder
// model, the one selection model both views of the pane share, navigation
// (browse, up, refresh, back and forward), the selection and focus restored
// once a folder is listed, the change batches of the notifier, the view
// state, the sort state, and the items that copy, cut, drag, trash and
// rename act on. It watches the folder it shows itself: while active it is
// registered with the change notifier, points its watch at each folder it
// shows and applies the notifier's batches. Whatever shows the folder (the
// address box, the status line) follows folderChanged.
//
// Everything here runs on the GUI thread. Looking at the disk (is a vanished
// folder back, which ancestor still exists) runs as a job.
#include <QByteArray>
#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/watch/ChangeNotifier.h"

class JobChannel;
class LocationWatch;

// What a pane shows: its folder, the selected items, the focused item and
// the item at the top of the view (invalid namespaces: none).
struct TListviewViewState {
  TNamespace Folder;
  QList<TNamespace> Selected;
  TNamespace Focused;
  TNamespace Top;
};

class PaneController : public QObject, public IVirtualChangeNotifyTarget {
  Q_OBJECT
 public:
  explicit PaneController(QObject* parent = nullptr);
  ~PaneController() override;

  FolderModel* Model() const { return model_; }
  QItemSelectionModel* Selection() const { return selection_; }

  // Inactive lists nothing but keeps its folder; activating lists it afresh.
  bool Active() const { return active_; }
  void SetActive(bool value);

  // The folder shown (or kept while inactive).
  const TNamespace& Folder() const { return folder_; }
  // Asked before the shown folder changes (also on activation); false
  // keeps the folder.
  std::function<bool(const TNamespace& target)> OnFolderChanging;

  // Shows another folder; false when refused or invalid. The folder left
  // goes on the back history.
  bool BrowseTo(const TNamespace& folder);
  // Shows the parent folder and selects the folder it came from.
  bool BrowseUp();
  // Back and forward through the folders shown. Each step comes back with
  // the selection, the focused item and the item at the top of the view the
  // folder had when it was left. A folder that no longer exists is skipped,
  // and the pane says so; with nothing left to go to, the pane stays.
  bool CanGoBack() const { return !back_.isEmpty(); }
  bool CanGoForward() const { return !forward_.isEmpty(); }
  bool GoBack();
  bool GoForward();
  QList<TNamespace> BackHistory() const;
  QList<TNamespace> ForwardHistory() const;
  // Gives the item at the top of the view (which only the view knows) when
  // a folder is left; none: the top is not restored.
  std::function<TNamespace()> OnCaptureTop;
  // Lists the folder again, keeping the selected and the focused items.
  void Refresh();

  // The sort the pane records and shows (column -1: none). Recording does
  // not sort; SortTree does.
  int SortColumn() const { return sortColumn_; }
  void SetSortColumn(int column);
  TSortDirection SortDirection() const { return sortDirection_; }
  void SetSortDirection(TSortDirection direction);
  void SortTree(int column, TSortDirection direction);

  // The selected items, in row order, as namespaces and as raw paths (a
  // location's items as their URIs).
  QList<TNamespace> SelectedItems() const;
  QList<QByteArray> SelectedRawPaths() const;
  int SelectedCount() const;
  TNamespace FocusedItem() const;
  // Selects exactly these items of the shown folder (one selection change).
  void SelectItems(const QList<TNamespace>& items);

  // The view state: captured at once (without the top item, which only the
  // view knows; without the selection past 2,000 items); applied by showing
  // the folder and selecting the items once they are listed.
  TListviewViewState CaptureViewState() const;
  void ApplyViewState(const TListviewViewState& state);

  // Changes of the shown folder from the change notifier.
  void KernelChangesNotified(const TKernelChangeBatch& batch) override;
  // Leaves the change notifier (the window closes); activating again
  // watches again.
  void StopWatching();
  // A location shown has a change watch of GIO's (false until it is known).
  bool LocationMonitored() const;
  // Stops a listing under way (a server that does not answer): the pane
  // shows nothing of the folder and says so. False when none runs.
  bool StopLoading();
  // A location's listing that takes longer than this says so in the pane
  // (3 s; tests shorten it).
  static void SetSlowListingNotice(int ms);

 signals:
  // The pane now shows another folder (or the same one afresh).
  void folderChanged(const TNamespace& folder);
  // A listing started (true) or ended (false).
  void busyChanged(bool busy);
  // A message for the pane's message line; cleared with MessageCleared.
  void message(const QString& text, bool error);
  void messageCleared();
  // A message given before no longer holds (the folder is watched now):
  // the pane takes it away if it still shows it.
  void messageWithdrawn(const QString& text);
  // The recorded sort column or direction changed.
  void sortStateChanged();
  // The selection was restored; the focused item is to be shown (at the
  // top of the view when `atTop`).
  void focusRestored(const QModelIndex& focus, bool atTop);
  // The view is to show this item at its top (a folder came back from the
  // history); FocusRestored follows when there is a focused item.
  void topRestored(const QModelIndex& top);
  // The notifier reported these names of the shown folder as changed
  // (made, removed, renamed, written), before the model looks at them.
  void namesChanged(const QList<QByteArray>& names);
  // The location shown must be mounted (connected) before it can be listed:
  // whoever can ask the user mounts it, then refreshes the pane.
  void mountNeeded(const TNamespace& location);

 public:
  // Selection to restore once the folder is listed (refresh, up, view state).
  struct Pending {
    bool active = false;
    QList<TNamespace> selected;
    TNamespace focused;
    bool focusAtTop = false;
    TNamespace top;
  };
  // A step of the history: the folder and how it looked when it was left.
  struct HistoryEntry {
    TNamespace folder;
    Pending then;
  };
  // The back and forward history, handed from one state of the pane to
  // another (a tab shown in its place) and back.
  struct History {
    QList<HistoryEntry> back, forward;
  };
  History TakeHistory() const { return {back_, forward_}; }
  void SetHistory(History history) {
    back_ = std::move(history.back);
    forward_ = std::move(history.forward);
  }

 private:
  enum class Step { None, Back, Forward };
  bool ChangeFolder(const TNamespace& target, const Pending& then, bool remember);
  HistoryEntry Leaving() const;
  bool StepHistory(Step step);
  bool HistoryTargetGone();
  bool Ask(const TNamespace& target);
  void Load();
  void LoadFinished();
  void ApplyPending();
  void FolderVanished(const TNamespace& nearest);
  // A volume unmounted under the folder shown leaves an empty mount point
  // (or nothing) behind: the pane goes to Computer, where the drives are.
  void MountsChanged();
  void Watch();

  void WatchLocation();
  void LocationNamesChanged(const QList<QByteArray>& names);

  FolderModel* model_ = nullptr;
  QItemSelectionModel* selection_ = nullptr;
  LocationWatch* locationWatch_ = nullptr;  // a child: the watch of a location shown
  QTimer* slowListing_ = nullptr;           // a child: a location's listing is slow
  std::vector<QByteArray> mounts_;          // the mount points as last read
  std::shared_ptr<JobChannel> channel_;
  bool active_ = false;
  TNamespace folder_ = TNamespace::Desktop();
  QList<HistoryEntry> back_, forward_;
  // A step through the history under way: which way, the folders skipped
  // on the way because they are gone, and where it started.
  Step step_ = Step::None;
  QStringList skipped_;
  HistoryEntry stepOrigin_;
  Pending pending_;
  int sortColumn_ = TFolderColumn::Name;  // a pane starts sorted by name
  TSortDirection sortDirection_ = sdAscending;
};
