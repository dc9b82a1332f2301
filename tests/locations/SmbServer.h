#pragma once
// A Samba server of the test's own on 127.0.0.1 (Debian's samba), its state
// in a folder of its own, sharing the system's temporary folder as "tmp"
// to guests: the tests' fixtures (QTemporaryDir) are reached at the same
// path below the share as on the disk. smbd serves as the user that runs
// it, which must be root (as CI is).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SmbServer {
 public:
  SmbServer();
  ~SmbServer();
  QString Problem() const { return problem_; }
  // "smb://127.0.0.1:port/tmp/..." for a local path in the temporary folder.
  QByteArray Uri(const QByteArray& path) const;
  // Stops (or continues) the server and every connection it serves.
  void Stop();
  void Continue();

 private:
  QTemporaryDir dir_;
  QProcess smbd_;
  QByteArray shared_;  // the temporary folder's path
  int port_ = 0;
  QString problem_;
};
