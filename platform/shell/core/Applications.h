#pragma once
// The desktop's applications by file type, and starting them on files,
// through GLib's GIO: it reads the installed desktop entries and the
// user's and system's mimeapps.list the way every desktop does, and
// starts programs without a shell (the file names go as arguments or
// URLs, never through a command line that is parsed again).
//
// Any thread: GIO keeps its tables of applications under a lock of its
// own and watches the desktop entries from a thread of its own. Reading
// them, and a launch, may wait on the disk (or D-Bus): a worker's work.
// Started programs run on their own; nothing waits on them or ends them.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QObject;

struct TApplicationInfo {
  QString id;        // the desktop entry's id ("org.gnome.gedit.desktop")
  QString name;      // shown in menus
  QString iconName;  // a theme icon name; empty when the entry has none
  bool isDefault = false;
};

// The applications that open `mimeType`, the default one first; empty
// when none is registered. Reads local desktop entries only.
QList<TApplicationInfo> ApplicationsForType(const QString& mimeType);

// The default application of `mimeType`; an empty id when none is set.
TApplicationInfo DefaultApplicationForType(const QString& mimeType);

// Every application the desktop shows in its menus, by name.
QList<TApplicationInfo> AllApplications();

// Remembers the application for files of `mimeType`: offered first under
// "Open With" from now on (the desktop's mimeapps.list, as other file
// managers keep it), and made the default when `asDefault`. Empty when
// done, else why not.
QString RememberApplicationForType(const QString& applicationId, const QString& mimeType,
                                   bool asDefault);

// An application made from a command the user typed ("gimp --new-instance"),
// remembered for `mimeType` (a desktop entry of the user's, as GIO makes it);
// its id, or empty with `*error` set. The command is split as a desktop
// entry's Exec is, never run through a shell; the files are added at its
// end (or where it says %f, %F, %u or %U).
QString ApplicationFromCommand(const QString& commandLine, const QString& mimeType, bool asDefault,
                               QString* error);

// The MIME type a name suggests (by its name alone; the file is not read).
QString GuessTypeOfName(const QByteArray& rawName);

// Starts the application with the files (raw paths). Empty on success,
// else a plain sentence of why it could not start.
QString LaunchApplication(const QString& applicationId, const QList<QByteArray>& rawPaths);
// The same on a worker: `done` gets what LaunchApplication returns ("":
// started) on `receiver`'s thread, and is never called once `receiver` is
// gone. Call on `receiver`'s thread.
void LaunchApplicationAsync(const QString& applicationId, const QList<QByteArray>& rawPaths,
                            QObject* receiver, std::function<void(QString error)> done);

// Opens the file with the default application of `mimeType` (guessed from
// the name when empty). Empty on success, else a plain sentence: no
// application is set for the type (named by `typeName`, its description
// such as "Zip archive", when given), or the one set could not start.
QString LaunchDefaultApplication(const QByteArray& rawPath, const QString& mimeType = {},
                                 const QString& typeName = {});
// The same on a worker, answering as LaunchApplicationAsync does.
void LaunchDefaultApplicationAsync(const QByteArray& rawPath, const QString& mimeType,
                                   const QString& typeName, QObject* receiver,
                                   std::function<void(QString error)> done);

// The terminal program the desktop's settings name (GSettings
// org.gnome.desktop.default-applications.terminal, its "exec" key); empty
// when those settings are not installed or name none.
QString DesktopTerminal();
