#include "platform/shell/fileops/ProgressReporter.h"

ProgressReporter::ProgressReporter(Sink sink, qint64 intervalMs)
    : sink_(std::move(sink)), intervalMs_(intervalMs) {
  clock_.start();
}

void ProgressReporter::SetTotals(qint64 files, qint64 bytes) {
  progress_.filesTotal = files;
  progress_.bytesTotal = bytes;
}

void ProgressReporter::AddBytes(qint64 n) {
  progress_.bytesDone += n;
  MaybePost();
}

void ProgressReporter::AddFile() {
  ++progress_.filesDone;
  MaybePost();
}

void ProgressReporter::Finish() {
  Post();
}

void ProgressReporter::MaybePost() {
  const qint64 now = clock_.elapsed();
  // The first report waits one interval too: a quick job posts nothing
  // until it finishes.
  if (now - (lastPostMs_ < 0 ? 0 : lastPostMs_) < intervalMs_) return;
  Post();
}

void ProgressReporter::Post() {
  const qint64 now = clock_.elapsed();
  lastPostMs_ = now;
  progress_.elapsedMs = now;
  const double seconds = now / 1000.0;
  progress_.bytesPerSecond = seconds > 0 ? progress_.bytesDone / seconds : 0;
  // Time left from the overall rate: bytes when there are bytes to copy,
  // otherwise items (a move within a disk, a trash).
  progress_.secondsLeft = -1;
  if (seconds >= 0.2) {
    if (progress_.bytesTotal > 0 && progress_.bytesDone > 0) {
      progress_.secondsLeft =
          qint64((progress_.bytesTotal - progress_.bytesDone) / progress_.bytesPerSecond + 0.5);
    } else if (progress_.filesTotal > 0 && progress_.filesDone > 0) {
      const double perSecond = progress_.filesDone / seconds;
      progress_.secondsLeft =
          qint64((progress_.filesTotal - progress_.filesDone) / perSecond + 0.5);
    }
  }
  if (sink_) sink_(progress_);
  progress_.changed.clear();
}
