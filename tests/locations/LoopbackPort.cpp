#include "LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// The processes below `root` (a server forks one a connection, which may
// fork again: sshd its privilege-separated child).
QList<pid_t> Descendants(pid_t root) {
  // The list grows while it is walked, so it is indexed; children appended here are later searched
  // for their own children.
  QList<pid_t> found{root};
  for (qsizetype i = 0; i < found.size(); ++i) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool number = false;
      const pid_t pid = pid_t(entry.toInt(&number));
      if (!number) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      // The name in brackets may hold spaces or brackets: "12 (a) b) S 7" is cut after the last
      // one, leaving "S 7", whose second field is the parent.
      const qsizetype close = text.lastIndexOf(')');
      const QList<QByteArray> fields = text.mid(close + 2).split(' ');
      if (fields.size() > 1 && fields[1].toInt() == found[i] && !found.contains(pid))
        found.append(pid);
    }
  }
  return found;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 asks the kernel to pick; getsockname then tells which.
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool ListensOnLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = Loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

void SignalServer(qint64 root, int signal) {
  if (root <= 0) return;
  for (const pid_t pid : Descendants(pid_t(root))) ::kill(pid, signal);
}
