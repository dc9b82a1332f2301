#pragma once
// An SSH server of the test's own on 127.0.0.1 (OpenSSH's sshd from
// Debian's openssh-server), with a host key and a client key made for the
// test. The client key sits in an ssh-agent of the test's own, whose
// socket GVfs's ssh takes from the session's environment: start the server
// before the GvfsSession. SIGSTOP and SIGCONT stand for a server that stops
// answering and comes back.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class SshServer {
 public:
  enum class Auth { Key, PasswordOnly };
  explicit SshServer(Auth auth = Auth::Key);
  ~SshServer();
  QString Problem() const { return problem_; }
  int Port() const { return port_; }
  // "sftp://user@127.0.0.1:port" + path (an absolute local path: the server
  // shares this machine's disk).
  QByteArray Uri(const QByteArray& path) const;
  // Stops (or continues) the server and every connection it serves.
  void Stop();
  void Continue();
  QByteArray KeyPath() const;

 private:
  QTemporaryDir dir_;
  QProcess sshd_;
  QProcess agent_;
  int port_ = 0;
  QString problem_;
};
