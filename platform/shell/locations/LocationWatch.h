#pragma once
// The change watch of a pane that shows a location: GIO's directory
// monitor where the backend has one (GVfs's trash, archives and local
// mounts do; SFTP has none), else, when asked for, a refresh every few
// seconds. The monitor lives on the GIO thread; its events are gathered
// for a moment there and reach the GUI thread as one list of names.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class JobChannel;

class LocationWatch : public QObject {
  Q_OBJECT
 public:
  explicit LocationWatch(QObject* parent = nullptr);
  ~LocationWatch() override;

  // Watches the folder `uri` (the watch before is dropped).
  void Watch(const QByteArray& uri);
  void Stop();
  const QByteArray& Watched() const { return uri_; }
  // Whether GIO's monitor watches it (false until the GIO thread says so).
  bool Monitored() const { return monitored_; }

  // How often a folder without a monitor is listed again, in ms; 0 (the
  // default): never, since listing a remote folder costs the server.
  static void SetPollInterval(int ms);
  static int PollInterval();

 signals:
  void namesChanged(const QList<QByteArray>& names);
  // The folder itself was deleted or unmounted.
  void folderGone();
  // Time to list the folder again (no monitor; see SetPollInterval).
  void pollDue();

 private:
  void Started(quint64 generation, bool monitored);
  void Changed(quint64 generation, const QList<QByteArray>& names, bool gone);

  struct State;
  std::shared_ptr<JobChannel> channel_;
  std::shared_ptr<State> state_;  // the monitor, on the GIO thread
  QByteArray uri_;
  quint64 generation_ = 0;
  bool monitored_ = false;
  QTimer poll_;
};

// Calls `changed` on the GUI thread, for as long as `receiver` lives, when
// the local file `path` is written, replaced, made or removed (GIO's file
// monitor, on the GIO thread: the folder may be on a network disk). For
// files that other programs share with us, such as the GTK bookmarks.
void WatchSharedFile(const QByteArray& path, QObject* receiver, std::function<void()> changed);
