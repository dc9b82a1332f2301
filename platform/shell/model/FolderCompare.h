#pragma once
// Comparing two folders: which items are only on one side, newer on one
// side, of another size, or (on request) of other content. The work runs on
// workers: the folders are read with readdir and fstatat, and contents are
// hashed (XXH3, 128 bits) on a pool, every side of every pair on its own
// job, so two disks are read at once. Nothing here touches the disk on the
// GUI thread; FolderCompare posts plain values back.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class JobChannel;

// What an item of one side is, against the item of the same name on the
// other side. Flags: a newer file of another size is both Newer and
// SizeDiffers.
enum CompareMark : quint8 {
  kCompareSame = 0,
  kCompareOnlyHere = 1,         // no item of that name on the other side
  kCompareNewer = 2,            // modified later than the other side's
  kCompareOlder = 4,            // modified earlier than the other side's
  kCompareSizeDiffers = 8,      // files of two sizes
  kCompareContentDiffers = 16,  // same size, other bytes (content comparison)
  kCompareKindDiffers = 32,     // a folder on one side, a file on the other
  kCompareDiffersInside = 64,   // a folder on both sides whose items differ
};
using CompareMarks = quint8;

struct CompareOptions {
  bool recursive = false;  // look into folders present on both sides
  bool content = false;    // hash files of equal size; times then do not count
  // Times closer than this are the same (a FAT disk keeps two seconds).
  qint64 timeToleranceNs = 2'000'000'000;
};

// One name of the comparison, with its path below both folders.
struct CompareItem {
  QByteArray rel;  // "a.txt", "sub/b.txt"
  bool inLeft = false, inRight = false;
  bool leftDir = false, rightDir = false;
  qint64 leftSize = 0, rightSize = 0;    // a folder only on one side: its files' bytes
  qint64 leftFiles = 0, rightFiles = 0;  // a folder only on one side: its files
  qint64 leftMtimeNs = 0, rightMtimeNs = 0;
  CompareMarks left = kCompareSame, right = kCompareSame;
  bool Differs() const { return left != kCompareSame || right != kCompareSame; }
};

struct CompareResult {
  QByteArray leftDir, rightDir;
  CompareOptions options;
  // The items that differ, parents before their items, in byte order of
  // their paths. A folder only on one side stands for everything in it.
  QList<CompareItem> items;
  qint64 same = 0;         // names alike on both sides
  qint64 hashedBytes = 0;  // bytes read to compare contents
  QStringList errors;      // folders or files that could not be read
  bool cancelled = false;
  // The marks of the items right in the compared folder (not below), by
  // raw name, for one side.
  QHash<QByteArray, CompareMarks> TopMarks(bool leftSide) const;
};

struct CompareProgress {
  qint64 done = 0, total = 0;  // bytes hashed; names looked at while listing
  bool hashing = false;
};

// The whole comparison on the calling (worker) thread. `progress` is called
// now and then (at most ten times a second); `cancel` is looked at between
// entries and between blocks read.
CompareResult CompareFolders(const QByteArray& left, const QByteArray& right,
                             const CompareOptions& options, const std::atomic<bool>& cancel,
                             const std::function<void(const CompareProgress&)>& progress = {});

// A 128-bit digest of a file's bytes, or false when it cannot be read (or
// the cancel flag rose). For the comparison's pool.
bool HashFile(const QByteArray& path, const std::atomic<bool>& cancel, quint64 digest[2],
              const std::function<void(qint64 bytes)>& read = {});

// The comparison of two panes, run on a worker; GUI thread only.
class FolderCompare : public QObject {
  Q_OBJECT
 public:
  explicit FolderCompare(QObject* parent = nullptr);
  ~FolderCompare() override;

  // Starts comparing (a comparison still running is cancelled first).
  void Start(const QByteArray& left, const QByteArray& right, const CompareOptions& options);
  void Cancel();
  bool IsRunning() const { return bool(cancel_); }
  // The last finished comparison; null before any.
  std::shared_ptr<const CompareResult> Result() const { return result_; }
  void Clear() { result_.reset(); }

 signals:
  void progressed(const CompareProgress& progress);
  // Also when cancelled (result->cancelled).
  void finished(std::shared_ptr<const CompareResult> result);

 private:
  void Progressed(quint64 generation, CompareProgress progress);
  void Finished(quint64 generation, std::shared_ptr<const CompareResult> result);

  std::shared_ptr<JobChannel> channel_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  quint64 generation_ = 0;
  std::shared_ptr<const CompareResult> result_;
};

Q_DECLARE_METATYPE(CompareProgress)
