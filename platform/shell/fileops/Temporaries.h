#pragma once
// The hidden temporaries files are written under before they are renamed
// into place (".hexapane-<random>.part" beside the copy), and what becomes
// of them when the process writing them is killed.
//
// While a copy runs, it notes in a journal of its own the folders it makes
// temporaries in, each before the first temporary goes there:
// $XDG_STATE_HOME/hexapane/temporaries/<pid>_<start time>_<boot id>_<n>, one
// line a folder. The journal goes when the copy ends. A folder, not a file,
// a line: the name pattern tells our temporaries from every other file, and
// a copy of 10,000 small files into one folder writes one line, not 10,000.
//
// At start a background job reads the journals of processes that are gone
// (no such pid, or a pid now used by another process, as its start time
// shows, or a journal from before the last boot) and, in the folders they
// name, removes the files of exactly that pattern, owned by the user and
// last changed before this process started; then the journal goes. It never
// follows a symbolic link, never touches any other file, and leaves alone a
// folder a running Hexapane has noted: that one may be writing there.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <ctime>
#include <functional>

#include "platform/shell/jobs/Jobs.h"

class FileSystem;

namespace temporaries {

// A temporary's name: ".hexapane-<base 36>.part" (copies) or
// ".hexapane-new-<hex>.part" (new items), nothing like it.
bool IsTemporaryName(QByteArrayView name);
// A new copy temporary's name, random.
QByteArray NewTemporaryName();

// $XDG_STATE_HOME/hexapane/temporaries (~/.local/state/... when unset).
QByteArray JournalDir();

// One copy's journal. Not thread-safe: it belongs to the copy's thread.
class Journal {
 public:
  // `fs` resolves the folders' paths (it must outlive the journal).
  explicit Journal(FileSystem& fs, QByteArray dir = JournalDir());
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Notes `folder` unless noted before. Call before making a temporary
  // there. A note that cannot be written does not stop the copy: the
  // journal only helps the clean-up after a kill.
  void Note(const QByteArray& folder);

 private:
  FileSystem& fs_;
  QByteArray dir_;
  QByteArray path_;  // made with the first note
  int fd_ = -1;
  QSet<QByteArray> noted_;
};

struct CleanupReport {
  QList<QByteArray> removed;  // the temporaries removed, raw paths
  int journalsRemoved = 0;
};

// Cleans up after the processes of the journals in `journalDir` that are
// gone, removing temporaries last changed before `before`. Disk work (the
// folders may be on any mount): for a worker. Stops between folders once
// `cancelled` is raised.
CleanupReport CleanUp(const QByteArray& journalDir, timespec before,
                      const std::atomic<bool>& cancelled);

// This process's start, by the wall clock.
timespec ProcessStart();

// Runs CleanUp on a worker with this process's journals and start; `done`
// (may be empty) gets the report on `receiver`'s thread.
CancelFlag StartCleanup(QObject* receiver = nullptr, std::function<void(CleanupReport)> done = {});
// The same with another journal folder and time (tests).
CancelFlag StartCleanup(QByteArray journalDir, timespec before, QObject* receiver,
                        std::function<void(CleanupReport)> done);

}  // namespace temporaries
