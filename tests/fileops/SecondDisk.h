#pragma once
// A second file system for the tests of moves across disks: a tmpfs
// mounted on a temporary folder, in a mount namespace of the test process
// alone, so that nothing shows outside it and the mount goes with the
// process however it ends. Mounting needs root (CI runs as root); where it
// is refused the disk is not valid and the rows that need it skip (the
// same logic is covered through an injected file system).
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Call first thing in main(), before any thread starts: a process of many
// threads cannot take a mount namespace of its own.
void EnterPrivateMounts();

class TSecondDisk {
 public:
  explicit TSecondDisk(qint64 bytes = 256LL << 20);
  ~TSecondDisk();
  TSecondDisk(const TSecondDisk&) = delete;
  TSecondDisk& operator=(const TSecondDisk&) = delete;

  bool IsValid() const { return mounted_; }
  // Why it is not valid.
  const QString& Why() const { return why_; }
  // The mounted folder, raw.
  QByteArray Path() const { return QFile::encodeName(dir_.path()); }

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  QString why_;
};
