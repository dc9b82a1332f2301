#include "platform/shell/core/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <cerrno>
#include <vector>

extern char** environ;

namespace {

// The program's file: a name with a slash as it is, else the first
// executable of that name in $PATH; empty when there is none.
QByteArray FindProgram(const QString& program) {
  const QByteArray name = QFile::encodeName(program);
  if (name.isEmpty()) return {};
  if (name.contains('/')) return ::access(name.constData(), X_OK) == 0 ? name : QByteArray();
  const QByteArray path = qgetenv("PATH");
  for (const QByteArray& dir : path.split(':')) {
    // An empty entry of $PATH is the working directory: not a place to
    // pick a program up from.
    if (dir.isEmpty()) continue;
    const QByteArray file = dir + '/' + name;
    if (::access(file.constData(), X_OK) == 0) return file;
  }
  return {};
}

struct ChildReport {
  char step;  // 'd': entering the folder, 'x': starting the program, 'f': fork
  int error;
};

void Report(int fd, char step) {
  const ChildReport report{step, errno};
  [[maybe_unused]] const ssize_t n = ::write(fd, &report, sizeof report);
}

// Starts `file` with `args` in `dir`, detached: a child starts a grandchild
// and ends at once, so the terminal is nobody's child here and leaves no
// zombie. The grandchild tells through a close-on-exec pipe whether it got
// as far as running the program. Only async-signal-safe calls after fork.
TerminalStart Spawn(const QByteArray& file, const QStringList& args, const QByteArray& dir) {
  TerminalStart start;
  start.program = args.first();
  std::vector<QByteArray> bytes;
  for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    start.outcome = TerminalStart::ProgramFailed;
    start.error = errno;
    return start;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      Report(fds[1], 'f');
      ::_exit(127);
    }
    if (grandchild > 0) ::_exit(0);
    // What this program changed stays here: default signals, none blocked.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(dir.constData()) != 0) {
      Report(fds[1], 'd');
      ::_exit(127);
    }
    ::execve(file.constData(), argv.data(), environ);
    Report(fds[1], 'x');
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    start.outcome = TerminalStart::ProgramFailed;
    start.error = errno;
    ::close(fds[0]);
    return start;
  }
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  ChildReport report{};
  ssize_t n;
  while ((n = ::read(fds[0], &report, sizeof report)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (n <= 0) {
    start.outcome = TerminalStart::Started;  // the pipe closed on exec
    return start;
  }
  start.outcome = report.step == 'd' ? TerminalStart::FolderFailed : TerminalStart::ProgramFailed;
  start.error = report.error;
  return start;
}

}  // namespace

QList<QStringList> TerminalCandidates(const QString& terminalVariable,
                                      const QString& desktopTerminal) {
  QList<QStringList> candidates;
  const QStringList chosen = QProcess::splitCommand(terminalVariable);
  if (!chosen.isEmpty()) candidates.append(chosen);
  candidates.append({QStringLiteral("x-terminal-emulator")});
  const QStringList desktop = QProcess::splitCommand(desktopTerminal);
  if (!desktop.isEmpty() && !candidates.contains(desktop)) candidates.append(desktop);
  return candidates;
}

TerminalStart StartTerminal(const QByteArray& rawDir, const QList<QStringList>& candidates) {
  for (const QStringList& candidate : candidates) {
    const QByteArray file = FindProgram(candidate.first());
    if (file.isEmpty()) continue;
    return Spawn(file, candidate, rawDir);
  }
  return {};
}
