#pragma once
// A private desktop session for the location tests: a home folder of its
// own (with its trash and bookmarks) and a D-Bus session bus of its own,
// started with dbus-daemon, on which the GVfs daemons start as GIO asks for
// them. The test process takes the bus's address and the home before GIO is
// first used; the bus (and the daemons with it) stop with the session.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class GvfsSession {
 public:
  GvfsSession();
  ~GvfsSession();
  // Empty when the session is up, else why it is not (for QSKIP).
  QString Problem() const { return problem_; }
  QByteArray Home() const { return home_; }
  QByteArray HomeTrash() const { return home_ + "/.local/share/Trash"; }
  // Runs `gio` with these arguments in the session; its exit code.
  int Gio(const QStringList& arguments, QByteArray* output = nullptr) const;

 private:
  QTemporaryDir dir_;
  QByteArray home_;
  qint64 busPid_ = 0;
  QString problem_;
};

// Items of the trash place that are not the test's own (other disks'
// trash folders that GVfs finds on this machine): emptying the trash would
// delete them.
int ForeignTrashItems(const QByteArray& home);
