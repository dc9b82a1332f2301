#pragma once
// The places the address box offers besides the folders it shows: the XDG
// user folders, the bookmarks (the GTK bookmarks file), the drives and
// removable media, the network and the trash. One list for the program,
// kept on the GUI thread; reading it (the bookmarks file, user-dirs.dirs,
// GIO's volume monitor) happens on workers and on the GIO thread.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/locations/Bookmarks.h"
#include "platform/shell/locations/Drives.h"

class JobChannel;
class MountQuestions;

struct Place {
  enum class Kind { UserFolder, Bookmark, Drive, Network, Trash };
  Kind kind = Kind::UserFolder;
  TNamespace folder;  // invalid for a drive not mounted yet
  QString name;
  QString iconName;
  QByteArray volumeId;  // a drive not mounted: what to mount
  bool canUnmount = false;
  bool canEject = false;
};

class Places : public QObject {
  Q_OBJECT
 public:
  static Places& Instance();
  ~Places() override;

  const std::vector<Place>& All() const { return places_; }
  // Reads the bookmarks and the user folders again (the drives follow by
  // themselves); `changed` when they differ.
  void Refresh();

  bool IsBookmarked(const TNamespace& folder) const;
  // Adds or removes the folder's line in the bookmarks file, on a worker;
  // `done` gets "" or why it failed.
  void AddBookmark(const TNamespace& folder, std::function<void(const QString& error)> done = {});
  void RemoveBookmark(const TNamespace& folder,
                      std::function<void(const QString& error)> done = {});

  // A drive not mounted yet: mounts it; `done` gets the folder to show.
  void MountDrive(const Place& place, QObject* receiver,
                  std::function<void(const TNamespace& root, const QString& error)> done);
  void Unmount(const Place& place, bool eject, QObject* receiver,
               std::function<void(const QString& error)> done);

 signals:
  void changed();

 private:
  Places();
  void Rebuild();
  void BookmarksRead(QList<Bookmark> marks, std::vector<Place> userFolders);
  void Edit(const TNamespace& folder, bool add, std::function<void(const QString&)> done);
  void Edited(QString error, quint64 id);

  std::shared_ptr<JobChannel> channel_;
  std::vector<Place> places_;
  QList<Bookmark> bookmarks_;
  std::vector<Place> userFolders_;
  std::vector<DriveEntry> drives_;
  std::vector<std::pair<quint64, std::function<void(const QString&)>>> editsDone_;
  quint64 nextEdit_ = 1;
};
