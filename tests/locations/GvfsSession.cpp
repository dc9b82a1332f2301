/*
 * Gives a test process a home, a session bus and GVfs daemons of its own, so that trash and mounts
 * stay apart from the user's. The constructor sets the environment first and starts the bus after
 * it; if a step fails, it leaves the reason in problem_ and stops there. GLib shares one session
 * bus connection in a process, so the session has to be made before anything asks for it.
 */
#include "GvfsSession.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

GvfsSession::GvfsSession() {
  home_ = QFile::encodeName(dir_.path());
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
      !QFile::exists(QStringLiteral("/usr/libexec/gvfsd"))) {
    problem_ = QStringLiteral("dbus-daemon or the GVfs daemons are not installed (make deps)");
    return;
  }
  for (const char* d : {".local/share", ".config", ".cache", "run"}) QDir(dir_.path()).mkpath(d);
  // The runtime directory must be open to its owner alone, as the XDG rules demand.
  QFile::setPermissions(dir_.filePath(QStringLiteral("run")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The daemons the bus starts take its environment: the same home.
  qputenv("HOME", home_);
  qputenv("XDG_DATA_HOME", home_ + "/.local/share");
  qputenv("XDG_CONFIG_HOME", home_ + "/.config");
  qputenv("XDG_CACHE_HOME", home_ + "/.cache");
  qputenv("XDG_RUNTIME_DIR", home_ + "/run");
  qputenv("GVFS_DISABLE_FUSE", "1");
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--nopidfile"),
             QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
  // With --fork the started process exits once the daemon runs, so waiting for it does not wait
  // for the bus itself.
  if (!bus.waitForFinished(10000) || bus.exitCode() != 0) {
    problem_ = QStringLiteral("dbus-daemon did not start: ") + bus.readAllStandardError();
    return;
  }
  const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
  // The address comes on the first line and the process id on the second.
  if (lines.size() < 2) {
    problem_ = QStringLiteral("dbus-daemon said nothing of its address");
    return;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
  busPid_ = lines[1].trimmed().toLongLong();
}

GvfsSession::~GvfsSession() {
  if (busPid_ <= 0) return;
  // GLib ends the process when its session bus goes away: not this time.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
  // The daemons leave with their bus.
  ::kill(pid_t(busPid_), SIGTERM);
}

// Gives -1, with output left untouched, if gio does not start or takes over 30 seconds; otherwise
// its exit code.
int GvfsSession::Gio(const QStringList& arguments, QByteArray* output) const {
  QProcess gio;
  gio.start(QStringLiteral("gio"), arguments);
  if (!gio.waitForFinished(30000)) return -1;
  if (output) *output = gio.readAllStandardOutput();
  return gio.exitCode();
}

int ForeignTrashItems(const QByteArray& home) {
  QProcess gio;
  gio.start(QStringLiteral("gio"),
            {QStringLiteral("list"), QStringLiteral("-a"), QStringLiteral("trash::orig-path"),
             QStringLiteral("trash:///")});
  if (!gio.waitForFinished(30000)) return -1;
  int foreign = 0;
  for (const QByteArray& line : gio.readAllStandardOutput().split('\n')) {
    const qsizetype at = line.indexOf("trash::orig-path=");
    if (at < 0) continue;
    // 17 is the length of "trash::orig-path=". The slash keeps a neighbour apart: for home /tmp/a,
    // /tmp/a/x is its own and /tmp/ab/x is foreign.
    if (!line.mid(at + 17).startsWith(home + '/')) ++foreign;
  }
  return foreign;
}
