/*
 * Merges places from three sources into one flat list: user folders and bookmarks read together on
 * a worker, and drives pushed in by a watcher. When a source changes, its member is replaced and
 * Rebuild() makes the whole list anew, adds the network and the trash, and emits changed() if the
 * result differs. A bookmark edit is a round trip: Edit() keeps the callback under an id, a worker
 * rewrites the file, and Edited() finds the callback by that id and starts a new read.
 */
#include "platform/shell/locations/Places.h"

#include <QCoreApplication>
#include <cstring>

#include "platform/shell/core/FileName.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/LocationMount.h"
#include "platform/shell/locations/LocationWatch.h"

namespace {

QString PlacesTr(const char* text) {
  return QCoreApplication::translate("Places", text);
}

// The XDG user folders that are set and are not the home itself.
std::vector<Place> ReadUserFolders() {
  static const struct {
    const char* key;
    const char* icon;
  } kFolders[] = {{"XDG_DOCUMENTS_DIR", "folder-documents"},
                  {"XDG_DOWNLOAD_DIR", "folder-download"},
                  {"XDG_MUSIC_DIR", "folder-music"},
                  {"XDG_PICTURES_DIR", "folder-pictures"},
                  {"XDG_VIDEOS_DIR", "folder-videos"}};
  std::vector<Place> out;
  const QByteArray home = HomeDirectoryRaw();
  for (const auto& f : kFolders) {
    const QByteArray dir = UserDirectoryRaw(f.key);
    // A user folder is switched off by pointing it at the home directory; without this test the
    // home would be listed under, say, the music icon.
    if (dir.isEmpty() || dir == home) continue;
    Place p;
    p.kind = Place::Kind::UserFolder;
    p.folder = TNamespace::FromPath(dir);
    p.name = p.folder.GetNameInFolder();
    p.iconName = QString::fromLatin1(f.icon);
    out.push_back(p);
  }
  return out;
}

}  // namespace

// The first call also starts the drive watch, the bookmarks watch and the first read, through the
// constructor.
Places& Places::Instance() {
  static Places* const places = new Places;  // for the life of the program
  return *places;
}

Places::Places() : channel_(MakeChannel(this)) {
  WatchDrives(this, [this](std::vector<DriveEntry> drives) {
    drives_ = std::move(drives);
    Rebuild();
  });
  // Bookmarks added or removed in other programs (Nautilus, the file
  // dialogs) show at once.
  WatchSharedFile(BookmarksFilePath(), this, [this] { Refresh(); });
  Refresh();
}

Places::~Places() {
  channel_->Close();
}

void Places::Refresh() {
  // The job holds the channel and not `this`, so it touches no member from the worker. Both
  // results travel in one post, which gives one Rebuild() for each refresh.
  StartWorker([channel = channel_] {
    channel->PostTo(&Places::BookmarksRead, ParseBookmarks(ReadBookmarksFile()), ReadUserFolders());
  });
}

void Places::BookmarksRead(QList<Bookmark> marks, std::vector<Place> userFolders) {
  bookmarks_ = std::move(marks);
  userFolders_ = std::move(userFolders);
  Rebuild();
}

void Places::Rebuild() {
  // A copy, as the user folders are needed again when the next rebuild comes from a drive.
  std::vector<Place> next = userFolders_;
  for (const Bookmark& b : bookmarks_) {
    Place p;
    p.kind = Place::Kind::Bookmark;
    p.folder = b.Folder();
    if (!p.folder.IsValid()) continue;
    p.name = b.ShownName();
    p.iconName = p.folder.IsLocation() ? QStringLiteral("folder-remote") : QStringLiteral("folder");
    next.push_back(p);
  }
  for (const DriveEntry& d : drives_) {
    Place p;
    p.kind = Place::Kind::Drive;
    p.folder = TNamespace::FromPathOrUri(d.root);
    p.name = d.name;
    p.iconName = d.iconName.isEmpty() ? QStringLiteral("drive-removable-media") : d.iconName;
    p.volumeId = d.volumeId;
    p.canUnmount = d.canUnmount;
    p.canEject = d.canEject;
    next.push_back(p);
  }
  Place network;
  network.kind = Place::Kind::Network;
  network.folder = TNamespace::FromUri("network:///");
  network.name = PlacesTr("Network");
  network.iconName = QStringLiteral("network-workgroup");
  next.push_back(network);
  Place trash;
  trash.kind = Place::Kind::Trash;
  trash.folder = TNamespace::FromUri("trash:///");
  trash.name = PlacesTr("Trash");
  trash.iconName = QStringLiteral("user-trash");
  next.push_back(trash);
  // Compares every field of Place: a field added there has to be added here, or a change in it
  // alone would not be noticed.
  const auto same = [](const Place& a, const Place& b) {
    return a.kind == b.kind && a.folder == b.folder && a.name == b.name &&
           a.iconName == b.iconName && a.volumeId == b.volumeId && a.canUnmount == b.canUnmount &&
           a.canEject == b.canEject;
  };
  if (std::equal(next.begin(), next.end(), places_.begin(), places_.end(), same)) return;
  places_ = std::move(next);
  emit changed();
}

// Answers from the bookmarks last read, so an edit may not show here yet when its `done` is
// called.
bool Places::IsBookmarked(const TNamespace& folder) const {
  for (const Bookmark& b : bookmarks_)
    if (b.Folder() == folder) return true;
  return false;
}

void Places::AddBookmark(const TNamespace& folder, std::function<void(const QString&)> done) {
  Edit(folder, true, std::move(done));
}

void Places::RemoveBookmark(const TNamespace& folder, std::function<void(const QString&)> done) {
  Edit(folder, false, std::move(done));
}

void Places::Edit(const TNamespace& folder, bool add, std::function<void(const QString&)> done) {
  // The callback stays here and the worker gets just its number, so edits that finish out of order
  // still find their own.
  const quint64 id = nextEdit_++;
  editsDone_.emplace_back(id, std::move(done));
  // Read, changed and written on one worker at a time would be better; a
  // few edits a day through one fresh read each keep what others wrote.
  StartWorker([channel = channel_, folder, add, id] {
    const QByteArray before = ReadBookmarksFile();
    const QByteArray after = add ? WithBookmark(before, folder) : WithoutBookmark(before, folder);
    int error = 0;
    // An edit that changes nothing writes nothing and leaves the error at 0, so it counts as a
    // success.
    if (after != before) error = WriteBookmarksFile(after);
    channel->PostTo(&Places::Edited,
                    error == 0 ? QString()
                               : PlacesTr("The bookmarks could not be saved: %1")
                                     .arg(QString::fromLocal8Bit(strerror(error))),
                    id);
  });
}

void Places::Edited(QString error, quint64 id) {
  for (auto it = editsDone_.begin(); it != editsDone_.end(); ++it) {
    if (it->first != id) continue;
    // Taken out of the list before it is called: `done` may start another edit, and that append
    // could invalidate the iterator.
    auto done = std::move(it->second);
    editsDone_.erase(it);
    Refresh();
    if (done) done(error);
    return;
  }
}

void Places::MountDrive(const Place& place, QObject* receiver,
                        std::function<void(const TNamespace&, const QString&)> done) {
  MountVolume(place.volumeId, receiver,
              [done = std::move(done)](bool ok, const QByteArray& root, const QString& error) {
                if (done) done(ok ? TNamespace::FromPathOrUri(root) : TNamespace(), error);
              });
}

void Places::Unmount(const Place& place, bool eject, QObject* receiver,
                     std::function<void(const QString&)> done) {
  UnmountLocation(place.folder.RawPath(), eject, receiver,
                  [done = std::move(done)](bool ok, const QString& error) {
                    // An empty string means success to the caller, so a failure that brings no
                    // text gets one here.
                    if (done)
                      done(ok ? QString() : error.isEmpty() ? PlacesTr("Not done.") : error);
                  });
}
