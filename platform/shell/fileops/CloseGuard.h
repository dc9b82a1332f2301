#pragma once
// What closing the window does while file operations run. With none
// running it closes at once. Otherwise the user chooses: to wait (the
// window stays open and the work goes on), to cancel (the operations stop,
// each moving or keeping whole what it had done, and the window closes
// once they have), or to let them finish (the window goes out of sight,
// what was paused goes on, and the program ends once they are done). A cross-device move stopped
// by a close is left as a cancel leaves it: every file whole on one side.
// Widget-free: the window asks, this carries the answer out. GUI thread.
#include <QObject>
#include <QPointer>
#include <functional>

class FileOperations;

class CloseGuard : public QObject {
  Q_OBJECT
 public:
  enum class Choice { Wait, Cancel, Finish };

  explicit CloseGuard(FileOperations* operations, QObject* parent = nullptr);

  // Nothing runs: the window may close now.
  bool MayCloseNow() const;
  // What to ask: how many operations run, what closing now would do.
  QString Question() const;
  // Carries out the answer. Cancel and Finish: `close` runs once, on this
  // thread, as soon as no operation runs (at once when none does); a
  // choice made again replaces it. Wait: nothing more happens.
  void Choose(Choice choice, std::function<void()> close);
  // A close waits for the operations to end.
  bool Closing() const { return bool(close_); }

 private:
  void OperationEnded();

  QPointer<FileOperations> operations_;
  std::function<void()> close_;
};
