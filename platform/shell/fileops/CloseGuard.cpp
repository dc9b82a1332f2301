#include "platform/shell/fileops/CloseGuard.h"

#include "platform/shell/fileops/FileOperations.h"

CloseGuard::CloseGuard(FileOperations* operations, QObject* parent)
    : QObject(parent), operations_(operations) {
  // Queued: the close comes after every other receiver of the last result
  // (the pane's message, the history) has had it.
  connect(operations, &FileOperations::finished, this, &CloseGuard::OperationEnded,
          Qt::QueuedConnection);
}

bool CloseGuard::MayCloseNow() const {
  return !operations_ || operations_->Pending() == 0;
}

QString CloseGuard::Question() const {
  const int n = operations_ ? operations_->Pending() : 0;
  if (n == 1)
    return tr(
        "A file operation is still running. Wait for it with the window open, cancel it "
        "(what it has done stays, every file whole), or let it finish: the window closes "
        "now and Hexapane exits once the work is done.");
  return tr("%1 file operations are still running. Wait for them with the window open, cancel "
            "them (what they have done stays, every file whole), or let them finish: the window "
            "closes now and Hexapane exits once the work is done.")
      .arg(n);
}

void CloseGuard::Choose(Choice choice, std::function<void()> close) {
  if (choice == Choice::Wait) return;
  close_ = std::move(close);
  if (choice == Choice::Cancel && operations_) operations_->CancelAll();
  // To finish, what was paused goes on: no one is left to resume it.
  if (choice == Choice::Finish && operations_) operations_->ResumeAll();
  if (MayCloseNow())
    QMetaObject::invokeMethod(this, &CloseGuard::OperationEnded, Qt::QueuedConnection);
}

void CloseGuard::OperationEnded() {
  if (!close_ || !MayCloseNow()) return;
  const std::function<void()> close = std::move(close_);
  close_ = nullptr;
  close();
}
