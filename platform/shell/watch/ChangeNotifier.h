#pragma once
// The process-wide change notifier: one inotify instance watched by a thread of
// its own. Each registered control has one watch folder; controls on the same
// folder share one kernel watch. Changes are collected per folder and handed
// to the GUI thread together once the folder has been quiet for
// VirtualShellNotifyRefreshRate milliseconds (or at the latest after about a
// second while changes keep coming), to every control watching that folder
// that implements IVirtualChangeNotifyTarget.
//
// Threads: every member of IVirtualChangeNotifier is called on the GUI thread
// (the thread that first called ChangeNotifier()), and batches are delivered
// there. The GUI thread never waits on the disk or the watching thread: it
// records the wanted watches and wakes the watcher, which arms them.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/vcl/Sets.h"

enum TVirtualKernelNotifyEvent {
  vkneFileName,    // files created, deleted, renamed
  vkneDirName,     // folders created, deleted, renamed
  vkneAttributes,  // mode, owner, extended attributes
  vkneSize,
  vkneLastWrite,
  vkneLastAccess,  // never watched: reading a file is not a change
  vkneCreation,
  vkneSecurity
};
using TVirtualKernelNotifyEvents = TSet<TVirtualKernelNotifyEvent>;

// Every kind of change but the last access.
extern const TVirtualKernelNotifyEvents AllKernelNotifiers;

// The quiet interval in milliseconds (750 until the main window shortens it).
// Read by the watching thread at every wait, hence atomic.
extern std::atomic<int> VirtualShellNotifyRefreshRate;

// Special folder numbers accepted by RegisterKernelSpecialFolderWatch.
constexpr int CSIDL_DESKTOP = 0;            // the desktop directory
constexpr int CSIDL_PERSONAL = 5;           // the documents folder
constexpr int CSIDL_COMMON_DOCUMENTS = 46;  // the public share folder

// The changes of one watch folder, as one control receives them.
struct TKernelChangeBatch {
  QByteArray rawFolder;  // the watch folder's path, raw bytes
  QString folder;        // the same, for display
  // Entries of the folder that changed (created, deleted, renamed from or to,
  // written, re-dated, re-permissioned), raw names without a path, each once,
  // in the order of their first change.
  QList<QByteArray> names;
  // The folder itself was deleted, moved away or unmounted; its watch is gone.
  bool folderGone = false;
  // The kernel dropped events: `names` is incomplete, list the folder again.
  bool overflow = false;
  // The folder's watch was armed just now: changes before this moment may
  // have gone unreported (WatchedSince tells the moment).
  bool armed = false;
  // Not empty: the folder's changes are not followed (watch limit reached,
  // permission denied ...). A message for the user; refreshing by hand works.
  QString error;
  // Not empty: a message given in `error` before that no longer holds (the
  // folder is watched now); a control still showing it may take it away.
  QString resolvedError;
};

// Implemented by a control that wants the changes of its watch folder.
class IVirtualChangeNotifyTarget {
 public:
  virtual ~IVirtualChangeNotifyTarget() = default;
  // On the GUI thread. The control may call the notifier from here.
  virtual void KernelChangesNotified(const TKernelChangeBatch& batch) = 0;
};

class IVirtualChangeNotifier {
 public:
  virtual ~IVirtualChangeNotifier() = default;

  // From now on `control` receives the changes of the given kinds in its watch
  // folder (none until NotifyWatchFolder names one). Registering again only
  // changes the kinds. A control destroyed while registered is unregistered.
  virtual void RegisterKernelChangeNotify(QObject* control, TVirtualKernelNotifyEvents events) = 0;
  // Forgets the control and its watch folder; batches on their way to it are
  // dropped. A control that was never registered: nothing happens.
  virtual void UnRegisterKernelChangeNotify(QObject* control) = 0;
  // Makes `path` the control's watch folder ("" for none) and re-arms the
  // watch when it differs from the previous one, or when it is the same but
  // its watch died (the folder was deleted and made again meanwhile, the
  // watch limit was reached). False, and nothing happens, for a control that
  // is not registered.
  virtual bool NotifyWatchFolder(QObject* control, const QString& path) = 0;
  // The same with the path's raw bytes, for names that are not valid UTF-8.
  virtual bool NotifyWatchFolderRaw(QObject* control, const QByteArray& rawPath) = 0;
  // Arms the control's watch folder again if its watch died or could not be
  // armed (a refresh, a pane shown again). A folder that is missing is not
  // reported again; other failures are.
  virtual void RearmWatch(QObject* control) = 0;
  // Also watches the directory behind a special folder (CSIDL_DESKTOP,
  // CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS); its changes reach the controls
  // watching that directory. Refused (false) before any control has been
  // registered and for other numbers. A directory that does not exist is
  // watched once it is there and a watch list changes.
  virtual bool RegisterKernelSpecialFolderWatch(int specialFolder) = 0;

  // The program's own writer changed these entries of `rawFolder` (an
  // operation of the file-operation queue ended): the controls watching the
  // folder get them on the GUI thread's next turn, rather than after the
  // kernel's report and the quiet interval. The kernel's report still
  // comes; a control applies the same names twice at no harm.
  virtual void ReportChanges(const QByteArray& rawFolder, const QList<QByteArray>& names) = 0;

  // Whether the control is registered, and its watch folder (raw bytes).
  virtual bool IsRegistered(QObject* control) const = 0;
  virtual QByteArray WatchFolder(QObject* control) const = 0;
  // Whether the kernel watches this folder now. Arming follows the calls
  // above a moment later, on the watching thread.
  virtual bool IsWatching(const QByteArray& rawFolder) const = 0;
  // Since when (std::chrono::steady_clock, ns) every change in this folder
  // has been reported; -1 when it is not watched now.
  virtual qint64 WatchedSince(const QByteArray& rawFolder) const = 0;
  // For a listing about to open this folder: a call that waits, on the
  // listing's thread and at most `timeout`, until the watches asked for so
  // far (this folder's among them) are armed or have failed, so that the
  // listing begins after the arming and needs no second one. Empty when the
  // folder is not asked to be watched. Safe to call after the notifier is
  // gone (it returns at once then).
  using ArmingWait = std::function<void(std::chrono::milliseconds timeout)>;
  virtual ArmingWait WaitForArming(const QByteArray& rawFolder) const = 0;
};

// The process-wide notifier, made on first use (on the GUI thread, once the
// application object exists). Callers hold the reference only while they use
// it. The watching thread stops when the application object is destroyed or
// quits, so nothing runs during static destruction.
std::shared_ptr<IVirtualChangeNotifier> ChangeNotifier();
