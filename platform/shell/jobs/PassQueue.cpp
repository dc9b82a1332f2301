/*
 * Holds calls in one list and lets a zero timer run the first one whose receiver still lives, one
 * per event loop pass. Enqueue creates the list on first use and starts the timer, which stops
 * once the list is empty. HasWaiting only looks and creates nothing.
 */
#include "platform/shell/jobs/PassQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace passqueue {
namespace {

class Queue : public QObject {
 public:
  Queue() : QObject(QCoreApplication::instance()) {
    // A zero timer fires once per pass of the event loop, after what the
    // pass already holds (paints, input, the views' own layout timers).
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { RunOne(); });
  }
  // Deleted with the application object, its parent; the null pointer then makes HasWaiting answer
  // false.
  ~Queue() override { instance_ = nullptr; }

  static Queue& Instance() {
    if (!instance_) instance_ = new Queue;
    return *instance_;
  }
  static const Queue* Existing() { return instance_; }
  void Add(QObject* receiver, std::function<void()> fn) {
    calls_.push_back({receiver, std::move(fn)});
    if (!timer_.isActive()) timer_.start();
  }
  bool Holds(const QObject* receiver) const {
    for (const Call& c : calls_) {
      if (c.receiver == receiver) return true;
    }
    return false;
  }

 private:
  struct Call {
    QPointer<QObject> receiver;
    std::function<void()> fn;
  };
  void RunOne() {
    while (!calls_.empty()) {
      // Taken off the list first, because fn may itself queue calls; those wait for a later pass.
      Call call = std::move(calls_.front());
      calls_.pop_front();
      // A dead receiver's call costs no pass: of dead, A, B, this pass drops the first and runs A,
      // the next runs B.
      if (call.receiver) {
        call.fn();
        break;
      }
    }
    if (calls_.empty()) timer_.stop();
  }

  static inline Queue* instance_ = nullptr;
  std::deque<Call> calls_;
  QTimer timer_;
};

}  // namespace

void Enqueue(QObject* receiver, std::function<void()> fn) {
  Queue::Instance().Add(receiver, std::move(fn));
}

bool HasWaiting(const QObject* receiver) {
  const Queue* queue = Queue::Existing();
  return queue && queue->Holds(receiver);
}

}  // namespace passqueue
