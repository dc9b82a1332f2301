/*
 * Runs a private smbd on a free loopback port and maps local paths to URIs on its share. The
 * constructor does the work in order: checks, folders, port, configuration, start, then a wait
 * until the port answers. A step that fails leaves its reason in problem_ and returns, so callers
 * must look at Problem() before using a URI. Stop and Continue freeze and wake the process tree
 * through SignalServer.
 */
#include "SmbServer.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "LoopbackPort.h"

SmbServer::SmbServer() {
  if (!QFile::exists(QStringLiteral("/usr/sbin/smbd"))) {
    problem_ = QStringLiteral("samba is not installed (make deps)");
    return;
  }
  if (::geteuid() != 0) {
    problem_ = QStringLiteral("smbd serves its share as root only, and this test is not root");
    return;
  }
  const QString d = dir_.path();
  for (const char* sub : {"private", "lock", "state", "cache", "run", "log"})
    QDir(d).mkpath(QString::fromLatin1(sub));
  // The share's root and the prefix that Uri() strips; both must be the same path, or the URIs
  // would point elsewhere.
  shared_ = QFile::encodeName(QDir::tempPath());
  port_ = FreeLoopbackPort();
  const passwd* pw = getpwuid(::geteuid());
  const QByteArray user = pw ? QByteArray(pw->pw_name) : QByteArray("root");
  const QByteArray at = QFile::encodeName(d);
  QFile config(d + "/smb.conf");
  if (!config.open(QIODevice::WriteOnly)) {
    problem_ = QStringLiteral("cannot write the server's configuration");
    return;
  }
  // Loopback only, no NetBIOS, no printing, nothing of the system's own
  // Samba (its folders, its password database) touched.
  config.write(
      "[global]\n"
      "  smb ports = " +
      QByteArray::number(port_) +
      "\n"
      "  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
      "  disable netbios = yes\n  server role = standalone server\n"
      "  private dir = " +
      at + "/private\n  lock directory = " + at +
      "/lock\n"
      "  state directory = " +
      at + "/state\n  cache directory = " + at +
      "/cache\n"
      "  pid directory = " +
      at + "/run\n  ncalrpc dir = " + at +
      "/run/ncalrpc\n"
      "  log file = " +
      at +
      "/log/smbd.log\n"
      "  map to guest = Bad User\n  guest account = " +
      user +
      "\n"
      "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n"
      "  disable spoolss = yes\n  server min protocol = SMB2\n"
      "[tmp]\n  path = " +
      shared_ +
      "\n  read only = no\n  guest ok = yes\n"
      "  force user = " +
      user + "\n");
  // Closing flushes the text to disk before smbd reads it.
  config.close();
  // One channel for both streams, so the failure message below has whatever smbd wrote to either.
  smbd_.setProcessChannelMode(QProcess::MergedChannels);
  // Its own process group (no --no-process-group): smbd ends by signalling
  // its group, which must not be the test's.
  smbd_.start(QStringLiteral("/usr/sbin/smbd"),
              {"--foreground", "--debug-stdout", "-d", "0", "-s", d + "/smb.conf"});
  if (!smbd_.waitForStarted(10000)) {
    problem_ = QStringLiteral("smbd did not start");
    return;
  }
  bool up = false;
  // At most 200 tries with 50 ms between them, about 10 s; an smbd that has exited ends the loop
  // early.
  for (int i = 0; i < 200 && !up && smbd_.state() == QProcess::Running; ++i) {
    up = ListensOnLoopback(port_);
    if (!up) smbd_.waitForFinished(50);  // wakes when smbd ends; else a pause between tries
  }
  if (!up)
    problem_ = QStringLiteral("smbd does not listen: ") +
               QString::fromLocal8Bit(smbd_.readAllStandardOutput());
}

SmbServer::~SmbServer() {
  if (smbd_.state() == QProcess::NotRunning) return;
  // smbd's children (one a connection, its helpers) end with it.
  smbd_.terminate();
  if (!smbd_.waitForFinished(10000)) smbd_.kill();
}

QByteArray SmbServer::Uri(const QByteArray& path) const {
  // With /tmp shared, /tmp/abc/f gives /abc/f. The added slash keeps /tmpother from matching; a
  // path outside the folder, or the folder itself, gives the share's root.
  const QByteArray below =
      path.startsWith(shared_ + '/') ? path.mid(shared_.size()) : QByteArray("/");
  return "smb://127.0.0.1:" + QByteArray::number(port_) + "/tmp" + below;
}

void SmbServer::Stop() {
  // The process id is 0 when smbd is not running, and SignalServer then does nothing.
  SignalServer(smbd_.processId(), SIGSTOP);
}

void SmbServer::Continue() {
  SignalServer(smbd_.processId(), SIGCONT);
}
