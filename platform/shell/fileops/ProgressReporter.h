#pragma once
// Counts what a file operation has done and hands a snapshot to its sink at
// most once per interval (ten times a second by default), however many
// small files go by: a thousand files a second must not mean a thousand
// posts to the GUI.
#include <QElapsedTimer>
#include <functional>

#include "platform/shell/fileops/FileOpTypes.h"

class ProgressReporter {
 public:
  using Sink = std::function<void(const FileOpProgress&)>;
  explicit ProgressReporter(Sink sink, qint64 intervalMs = 100);

  void SetTotals(qint64 files, qint64 bytes);
  void SetCurrent(const QByteArray& path) { progress_.current = path; }
  void AddBytes(qint64 n);
  void AddFile();
  // `path` was made, moved or removed: said with the next report.
  void Changed(const QByteArray& path) { progress_.changed.append(path); }
  // Posts the final state (always).
  void Finish();
  const FileOpProgress& Current() const { return progress_; }

 private:
  void MaybePost();
  void Post();

  Sink sink_;
  qint64 intervalMs_;
  QElapsedTimer clock_;
  qint64 lastPostMs_ = -1;
  FileOpProgress progress_;
};
