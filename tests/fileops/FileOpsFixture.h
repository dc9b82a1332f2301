#pragma once
// Shared by the file-operation tests: trees made from a short description,
// a snapshot of a tree to compare (types, modes, times, contents, link
// targets), a test answerer, and a file system that fails on purpose.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/shell/fileops/FileOpEngine.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/FileSystem.h"
#include "platform/shell/jobs/Jobs.h"

// One entry per line: "d dir 0755", "f dir/file 0644 content", "l dir/link target".
// Times are set to fixed, distinct values so that keeping them shows.
void MakeTree(const QByteArray& root, const QStringList& lines);
void WriteFile(const QByteArray& path, const QByteArray& content, int mode = 0644);
QByteArray ReadFile(const QByteArray& path);
bool Exists(const QByteArray& path);
// Removes a tree by its raw names (QDir cannot remove names that are not UTF-8).
void RemoveRaw(const QByteArray& path);

// path relative to the root -> "type mode mtime content-or-target".
QMap<QByteArray, QByteArray> Snapshot(const QByteArray& root);
// Names in a folder (raw), sorted.
QList<QByteArray> Names(const QByteArray& dir);

// Answers questions from a list (the last one repeats) and records them.
class TTestAnswerer {
 public:
  explicit TTestAnswerer(QList<FileOpReply> replies = {}) : replies_(std::move(replies)) {}
  std::optional<FileOpReply> operator()(const FileOpQuestion& q);
  QList<FileOpQuestion> Asked() const;

 private:
  mutable std::mutex mutex_;
  QList<FileOpReply> replies_;
  QList<FileOpQuestion> asked_;
};

// A trash of the test's own, standing in for the home trash (what a
// Replace sets aside goes there, never to the user's trash).
QByteArray TestHomeTrash();

// Waits for the queued operation's result; its questions are answered with
// `answer` (Cancel: none is expected, and one that comes is a failure, the
// job told to stop rather than left waiting).
FileOpResult Await(FileOperations& ops, quint64 id, FileOpAnswer answer = FileOpAnswer::Cancel);

// Runs one operation on this thread with the answerer; the trash is
// TestHomeTrash unless `homeTrash` names one.
FileOpResult RunOp(const FileOpRequest& request, TTestAnswerer& answerer,
                   std::shared_ptr<FileSystem> fs = RealFileSystem(), JobControl* control = nullptr,
                   QByteArray homeTrash = {});
FileOpRequest MakeRequest(FileOpKind kind, const QList<QByteArray>& sources,
                          const QByteArray& destDir = {});

// The real file system with faults to order.
class TFaultyFs : public FileSystem {
 public:
  // Faults hit the file of this name only (empty: every file).
  QByteArray faultName;
  // Its data writes fail with `dataError` once this many of its bytes went
  // through (-1: never).
  std::atomic<qint64> failAfterBytes{-1};
  std::atomic<int> dataError{ENOSPC};
  // Writing its copy fails with `createError` (a folder that refuses it).
  bool denyCreate = false;
  // Files without a name (O_TMPFILE) may be made; else copies go through
  // named temporaries, as on file systems without them.
  bool anonymousFiles = true;
  // Calls may come from several threads (the faults above follow the order
  // of the calls: a test that needs them keeps it false).
  bool concurrent = false;
  bool ConcurrentUse() const override { return concurrent; }
  int createError = EACCES;
  // A rename of anything but a temporary file gets EXDEV: another disk.
  bool otherDevice = false;
  // This folder stands for another disk: what is inside has a device of
  // its own, and renames and hard links across its edge get EXDEV.
  QByteArray otherDisk;
  // Called after each chunk of data (to cancel or hold a job mid-file).
  std::function<void(qint64 bytesSoFar)> onData;
  // Called before the disk is flushed (a move across disks, before it
  // removes sources).
  std::function<void()> onSync;
  // Changing an owner or group is refused, as for a user without privilege.
  bool refuseChown = false;
  std::atomic<int> renames{0}, creates{0};

  int OpenRead(const QByteArray& path) override;
  int CreateExclusive(const QByteArray& path, mode_t mode) override;
  int CreateAnonymous(const QByteArray& dir, mode_t mode) override;
  int CloneFile(int in, int out) override;
  qint64 CopyRange(int in, int out, qint64 len) override;
  qint64 Write(int fd, const char* buf, qint64 len) override;
  int Rename(const QByteArray& from, const QByteArray& to, bool noReplace) override;
  int SyncFs(const QByteArray& path) override;
  int Lstat(const QByteArray& path, struct stat* st) override;
  int Stat(const QByteArray& path, struct stat* st) override;
  int HardLink(const QByteArray& from, const QByteArray& to) override;
  int Fchown(int fd, uid_t uid, gid_t gid) override;
  int Lchown(const QByteArray& path, uid_t uid, gid_t gid) override;

 private:
  qint64 Account(qint64 n);
  bool OnOtherDisk(const QByteArray& path) const;
  std::atomic<qint64> bytes_{0};
  std::atomic<bool> armed_{false};  // the file being copied is the one to fail
};
