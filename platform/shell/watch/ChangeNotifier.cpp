#include "platform/shell/watch/ChangeNotifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/shell/watch/InotifyWatcher.h"
#include "platform/shell/watch/KernelNotifyMask.h"

const TVirtualKernelNotifyEvents AllKernelNotifiers{
    vkneFileName, vkneDirName, vkneAttributes, vkneSize, vkneLastWrite, vkneCreation, vkneSecurity};

std::atomic<int> VirtualShellNotifyRefreshRate{750};

namespace {

QByteArray CleanFolder(QByteArray path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

// The directory behind a special folder number; empty when there is none.
QString SpecialFolderPath(int specialFolder) {
  switch (specialFolder) {
    case CSIDL_DESKTOP:
      return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL:
      return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_COMMON_DOCUMENTS:
      // The nearest thing to documents shared by all users: the public share.
      return QStandardPaths::writableLocation(QStandardPaths::PublicShareLocation);
    default:
      return {};
  }
}

class TChangeNotifier final : public IVirtualChangeNotifier {
 public:
  TChangeNotifier();
  ~TChangeNotifier() override;

  // Ends the watching thread; registrations are still accepted but nothing
  // is watched any more.
  void Shutdown();

  void RegisterKernelChangeNotify(QObject* control, TVirtualKernelNotifyEvents events) override;
  void UnRegisterKernelChangeNotify(QObject* control) override;
  bool NotifyWatchFolder(QObject* control, const QString& path) override;
  bool NotifyWatchFolderRaw(QObject* control, const QByteArray& rawPath) override;
  void RearmWatch(QObject* control) override;
  bool RegisterKernelSpecialFolderWatch(int specialFolder) override;
  void ReportChanges(const QByteArray& rawFolder, const QList<QByteArray>& names) override;
  bool IsRegistered(QObject* control) const override;
  QByteArray WatchFolder(QObject* control) const override;
  bool IsWatching(const QByteArray& rawFolder) const override;
  qint64 WatchedSince(const QByteArray& rawFolder) const override;
  ArmingWait WaitForArming(const QByteArray& rawFolder) const override;

 private:
  struct Registration {
    QObject* key = nullptr;     // identity, also after destruction began
    QPointer<QObject> control;  // null once destroyed
    TKindBits kinds = 0;
    QByteArray folder;       // empty: none
    quint64 generation = 0;  // when the folder was last named
    QMetaObject::Connection destroyedConnection;
  };

  Registration* Find(QObject* control);
  const Registration* Find(QObject* control) const;
  void UpdateWatches();
  void Deliver(const TFolderChanges& changes);

  // GUI thread only: the registrations, in registration order, and the
  // special folders. The watching thread sees only what UpdateWatches hands it.
  std::vector<Registration> registrations_;
  std::map<int, QByteArray> specialFolders_;
  bool everRegistered_ = false;
  quint64 generation_ = 0;

  // Lives on the GUI thread; batches are posted to it, and deleting it drops
  // those still on their way.
  std::unique_ptr<QObject> dispatcher_;
  std::unique_ptr<TInotifyWatcher> watcher_;
};

TChangeNotifier::TChangeNotifier() : dispatcher_(std::make_unique<QObject>()) {
  // Without an application object there is no event loop to deliver to.
  if (!QCoreApplication::instance()) return;
  QObject* dispatcher = dispatcher_.get();
  watcher_ = std::make_unique<TInotifyWatcher>([this, dispatcher](TFolderChanges&& changes) {
    // The dispatcher outlives the watcher, and `this` outlives the dispatcher.
    QMetaObject::invokeMethod(
        dispatcher, [this, c = std::move(changes)] { Deliver(c); }, Qt::QueuedConnection);
  });
}

TChangeNotifier::~TChangeNotifier() {
  Shutdown();
  for (Registration& r : registrations_) QObject::disconnect(r.destroyedConnection);
  dispatcher_.reset();
}

void TChangeNotifier::Shutdown() {
  watcher_.reset();
}

TChangeNotifier::Registration* TChangeNotifier::Find(QObject* control) {
  const auto it = std::find_if(registrations_.begin(), registrations_.end(),
                               [control](const Registration& r) { return r.key == control; });
  return it == registrations_.end() ? nullptr : &*it;
}

const TChangeNotifier::Registration* TChangeNotifier::Find(QObject* control) const {
  return const_cast<TChangeNotifier*>(this)->Find(control);
}

void TChangeNotifier::RegisterKernelChangeNotify(QObject* control,
                                                 TVirtualKernelNotifyEvents events) {
  if (!control) return;
  Q_ASSERT(QThread::currentThread() == dispatcher_->thread());
  everRegistered_ = true;
  const TKindBits kinds = KindBits(events - vkneLastAccess);
  if (Registration* r = Find(control)) {
    if (r->kinds == kinds) return;
    r->kinds = kinds;
    if (!r->folder.isEmpty()) UpdateWatches();
    return;
  }
  Registration r;
  r.key = control;
  r.control = control;
  r.kinds = kinds;
  // A control that goes without unregistering must not be called, nor keep
  // its folder watched.
  r.destroyedConnection =
      QObject::connect(control, &QObject::destroyed, dispatcher_.get(),
                       [this, control] { UnRegisterKernelChangeNotify(control); });
  registrations_.push_back(std::move(r));
}

void TChangeNotifier::UnRegisterKernelChangeNotify(QObject* control) {
  Registration* r = Find(control);
  if (!r) return;
  QObject::disconnect(r->destroyedConnection);
  const bool watched = !r->folder.isEmpty();
  registrations_.erase(registrations_.begin() + (r - registrations_.data()));
  if (watched) UpdateWatches();
}

bool TChangeNotifier::NotifyWatchFolder(QObject* control, const QString& path) {
  return NotifyWatchFolderRaw(control, QFile::encodeName(path));
}

bool TChangeNotifier::NotifyWatchFolderRaw(QObject* control, const QByteArray& rawPath) {
  Registration* r = Find(control);
  if (!r) return false;
  const QByteArray folder = CleanFolder(rawPath);
  if (folder == r->folder) {
    // The same folder named again (a pane shown again): a watch that died
    // meanwhile is armed anew.
    RearmWatch(control);
    return true;
  }
  r->folder = folder;
  r->generation = ++generation_;
  UpdateWatches();
  return true;
}

void TChangeNotifier::RearmWatch(QObject* control) {
  Registration* r = Find(control);
  if (!r || r->folder.isEmpty() || !watcher_ || watcher_->IsArmed(r->folder)) return;
  r->generation = ++generation_;
  UpdateWatches();
}

bool TChangeNotifier::RegisterKernelSpecialFolderWatch(int specialFolder) {
  if (!everRegistered_) return false;
  const QString path = SpecialFolderPath(specialFolder);
  // Whether it exists is the watching thread's business: no stat here.
  if (path.isEmpty()) return false;
  const QByteArray folder = CleanFolder(QFile::encodeName(path));
  if (specialFolders_[specialFolder] == folder) return true;
  specialFolders_[specialFolder] = folder;
  ++generation_;
  UpdateWatches();
  return true;
}

void TChangeNotifier::ReportChanges(const QByteArray& rawFolder, const QList<QByteArray>& names) {
  if (names.isEmpty()) return;
  TFolderChanges changes;
  changes.folder = CleanFolder(rawFolder);
  const TKindBits every = KindBits(AllKernelNotifiers);
  changes.names.reserve(size_t(names.size()));
  QSet<QByteArray> seen;
  for (const QByteArray& name : names)
    if (!seen.contains(name)) {
      seen.insert(name);
      changes.names.emplace_back(name, every);
    }
  QMetaObject::invokeMethod(
      dispatcher_.get(), [this, c = std::move(changes)] { Deliver(c); }, Qt::QueuedConnection);
}

bool TChangeNotifier::IsRegistered(QObject* control) const {
  return Find(control) != nullptr;
}

QByteArray TChangeNotifier::WatchFolder(QObject* control) const {
  const Registration* r = Find(control);
  return r ? r->folder : QByteArray();
}

bool TChangeNotifier::IsWatching(const QByteArray& rawFolder) const {
  return watcher_ && watcher_->IsArmed(CleanFolder(rawFolder));
}

qint64 TChangeNotifier::WatchedSince(const QByteArray& rawFolder) const {
  return watcher_ ? watcher_->ArmedSince(CleanFolder(rawFolder)) : -1;
}

IVirtualChangeNotifier::ArmingWait TChangeNotifier::WaitForArming(
    const QByteArray& rawFolder) const {
  return watcher_ ? watcher_->WaitForArming(CleanFolder(rawFolder)) : ArmingWait();
}

// Hands the watching thread the union of what every control and special
// folder wants; it arms and drops kernel watches by itself.
void TChangeNotifier::UpdateWatches() {
  if (!watcher_) return;
  std::map<QByteArray, TWatchRequest> watches;
  for (const Registration& r : registrations_) {
    if (r.folder.isEmpty()) continue;
    TWatchRequest& w = watches[r.folder];
    w.kinds |= r.kinds;
    w.generation = std::max(w.generation, r.generation);
  }
  for (const auto& [number, folder] : specialFolders_) {
    TWatchRequest& w = watches[folder];
    w.kinds |= KindBits(AllKernelNotifiers);
    w.generation = std::max(w.generation, generation_);
  }
  watcher_->SetWatches(std::move(watches));
}

void TChangeNotifier::Deliver(const TFolderChanges& changes) {
  // Handlers may register, unregister or re-aim controls (a pane whose folder
  // went away browses elsewhere), so pick the receivers first and check each
  // again just before calling it.
  std::vector<QPointer<QObject>> receivers;
  for (const Registration& r : registrations_) {
    if (r.folder == changes.folder && r.control) receivers.push_back(r.control);
  }
  for (const QPointer<QObject>& control : receivers) {
    if (!control) continue;
    const Registration* r = Find(control.data());
    if (!r || r->folder != changes.folder) continue;
    auto* target = dynamic_cast<IVirtualChangeNotifyTarget*>(control.data());
    if (!target) continue;
    TKernelChangeBatch batch;
    for (const auto& [name, kinds] : changes.names) {
      if (kinds & r->kinds) batch.names.push_back(name);
    }
    batch.folderGone = changes.gone;
    batch.overflow = changes.overflow;
    batch.armed = changes.armed;
    batch.error = changes.error;
    batch.resolvedError = changes.resolved;
    if (batch.names.isEmpty() && !batch.folderGone && !batch.overflow && !batch.armed &&
        batch.error.isEmpty() && batch.resolvedError.isEmpty()) {
      continue;
    }
    batch.rawFolder = changes.folder;
    batch.folder = QFile::decodeName(changes.folder);
    target->KernelChangesNotified(batch);
  }
}

// The process-wide instance. Held through a pointer that is never destroyed,
// so that static destruction never meets a running thread; the application
// object's end stops and frees it.
std::mutex& InstanceMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<TChangeNotifier>& Instance() {
  static auto* instance = new std::shared_ptr<TChangeNotifier>();
  return *instance;
}

// At aboutToQuit: the window has unregistered its panes; stop watching.
void StopChangeNotifier() {
  std::shared_ptr<TChangeNotifier> current;
  {
    std::lock_guard lock(InstanceMutex());
    current = Instance();
  }
  if (current) current->Shutdown();
}

// When the application object is destroyed: drop the instance. Whoever still
// holds a reference frees it; its thread is stopped already.
void ReleaseChangeNotifier() {
  std::shared_ptr<TChangeNotifier> last;
  {
    std::lock_guard lock(InstanceMutex());
    last = std::move(Instance());
  }
  if (last) last->Shutdown();
}

}  // namespace

std::shared_ptr<IVirtualChangeNotifier> ChangeNotifier() {
  std::lock_guard lock(InstanceMutex());
  std::shared_ptr<TChangeNotifier>& instance = Instance();
  if (!instance) {
    instance = std::make_shared<TChangeNotifier>();
    if (QCoreApplication* app = QCoreApplication::instance()) {
      qAddPostRoutine(ReleaseChangeNotifier);
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, StopChangeNotifier);
    }
  }
  return instance;
}
