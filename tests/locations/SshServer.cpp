/*
 * Starts a private sshd and an ssh-agent that holds the client key, and builds sftp URIs for the
 * server. The order matters: keys come first because the configuration names them, sshd must
 * listen before the agent is started, and ssh-add needs the agent's socket. The first failure is
 * kept in problem_ and ends the constructor, so a later step may not have run when Problem() is
 * not empty.
 */
#include "SshServer.h"

#include "LoopbackPort.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace {

// Runs a helper to its end, for at most 30 s. True needs a normal exit with code 0; a program that
// is absent or too slow fails too, with its error output added to the message.
bool Run(const QString& program, const QStringList& args, QString* problem) {
  QProcess p;
  p.start(program, args);
  if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
    return true;
  *problem =
      program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
  return false;
}

QString UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

}  // namespace

SshServer::SshServer(Auth auth) {
  if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")) ||
      !QFile::exists(QStringLiteral("/usr/bin/ssh-agent"))) {
    problem_ = QStringLiteral("openssh-server is not installed (make deps)");
    return;
  }
  const QString d = dir_.path();
  if (!Run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-f", d + "/host"},
           &problem_) ||
      !Run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-f", d + "/client"},
           &problem_))
    return;
  // The client's public key is the one key the server accepts.
  QFile::copy(d + "/client.pub", d + "/authorized_keys");
  // sshd refuses to start without its privilege separation folder.
  QDir().mkpath(QStringLiteral("/run/sshd"));
  port_ = FreeLoopbackPort();
  QFile config(d + "/sshd_config");
  if (!config.open(QIODevice::WriteOnly)) {
    problem_ = QStringLiteral("cannot write the server's configuration");
    return;
  }
  QByteArray text = "ListenAddress 127.0.0.1\nPort " + QByteArray::number(port_) + "\nHostKey " +
                    QFile::encodeName(d) + "/host\n" + "AuthorizedKeysFile " +
                    QFile::encodeName(d) + "/authorized_keys\n" +
                    "StrictModes no\nUsePAM no\nPidFile none\nPermitRootLogin yes\n"
                    "Subsystem sftp internal-sftp\nMaxStartups 50\nMaxSessions 50\n";
  // PasswordOnly turns the key method off, so the key in the agent does not log in and a client
  // has to ask for a password.
  if (auth == Auth::PasswordOnly)
    text +=
        "PubkeyAuthentication no\nPasswordAuthentication yes\nKbdInteractiveAuthentication yes\n";
  else
    text +=
        "PubkeyAuthentication yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n";
  config.write(text);
  config.close();
  // -D keeps sshd in the foreground, so processId() is the server itself and SignalServer finds
  // the connections below it; -e sends its log to the stderr read on failure.
  sshd_.start(QStringLiteral("/usr/sbin/sshd"), {"-D", "-e", "-f", d + "/sshd_config"});
  if (!sshd_.waitForStarted(10000)) {
    problem_ = QStringLiteral("sshd did not start");
    return;
  }
  bool up = false;
  for (int i = 0; i < 100 && !up && sshd_.state() == QProcess::Running; ++i) {
    up = ListensOnLoopback(port_);
    if (!up) sshd_.waitForFinished(50);  // wakes when sshd ends; else a pause between tries
  }
  if (!up) {
    problem_ = QStringLiteral("sshd does not listen: ") +
               QString::fromLocal8Bit(sshd_.readAllStandardError());
    return;
  }
  // The client key through an agent: ssh looks for its own keys in the
  // password database's home, which a test must not touch.
  const QString sock = d + "/agent.sock";
  agent_.start(QStringLiteral("ssh-agent"), {"-D", "-a", sock});
  // The socket file shows that the agent is ready: up to 100 waits of 20 ms, about 2 s.
  for (int i = 0; i < 100 && !QFile::exists(sock); ++i) agent_.waitForFinished(20);
  // Set in the test process itself, so that ssh-add and whatever is started later inherit it.
  qputenv("SSH_AUTH_SOCK", QFile::encodeName(sock));
  if (!Run(QStringLiteral("ssh-add"), {"-q", d + "/client"}, &problem_)) return;
}

SshServer::~SshServer() {
  // A process under SIGSTOP does not act on SIGTERM until it continues; without this, a stopped
  // sshd would sit out the 5 s below.
  Continue();
  for (QProcess* p : {&sshd_, &agent_}) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    if (!p->waitForFinished(5000)) p->kill();
  }
}

QByteArray SshServer::Uri(const QByteArray& path) const {
  return "sftp://" + UserName().toUtf8() + "@127.0.0.1:" + QByteArray::number(port_) + path;
}

QByteArray SshServer::KeyPath() const {
  return QFile::encodeName(dir_.path() + "/client");
}

void SshServer::Stop() {
  SignalServer(sshd_.processId(), SIGSTOP);
}

void SshServer::Continue() {
  SignalServer(sshd_.processId(), SIGCONT);
}
