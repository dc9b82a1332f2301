#include "platform/shell/fileops/FileOpTypes.h"

#include <chrono>

#include "platform/shell/jobs/Jobs.h"

void AnswerSlot::Answer(FileOpReply reply) {
  std::lock_guard lock(mutex_);
  if (reply_) return;
  reply_ = reply;
  answered_.notify_all();
}

bool AnswerSlot::IsAnswered() const {
  std::lock_guard lock(mutex_);
  return reply_.has_value();
}

std::optional<FileOpReply> AnswerSlot::Wait(JobControl& control) {
  std::unique_lock lock(mutex_);
  // The job control has its own condition, which cannot wake this one; a
  // cancel is seen within the poll interval, short enough for a button.
  while (!reply_) {
    if (control.IsCancelled()) return std::nullopt;
    answered_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return reply_;
}
