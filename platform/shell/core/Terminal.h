#pragma once
// The user's terminal, opened in a folder: $TERMINAL, else Debian's
// x-terminal-emulator, else the terminal the desktop's settings name. It is
// started without a shell, in the folder (its working directory, so the
// folder's name is never on a command line), in a session of its own
// that outlives this program. On a worker: entering a folder on a dead
// mount may hang.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The programs to try, in order, each with its arguments: `terminalVariable`
// ($TERMINAL, split as arguments are, without a shell), x-terminal-emulator,
// then `desktopTerminal` (DesktopTerminal()) when there is one.
QList<QStringList> TerminalCandidates(const QString& terminalVariable,
                                      const QString& desktopTerminal);

struct TerminalStart {
  enum Outcome {
    Started,
    NoneFound,     // no candidate is installed
    FolderFailed,  // the folder could not be entered
    ProgramFailed  // a program was found but did not start
  };
  Outcome outcome = NoneFound;
  QString program;  // the one started, or the one that failed
  int error = 0;    // errno of a failure
};

// Starts the first candidate that is installed (looked up in $PATH) in
// `rawDir`; a program that is not there is passed over.
TerminalStart StartTerminal(const QByteArray& rawDir, const QList<QStringList>& candidates);
