// The job layer: order and bounds of the pool, cancelling a group, the file
// operation queue's pause and cancel, the channel that drops results for a
// receiver that went away or asks for one heavy result per pass, and the
// turns listings take on the processors.
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shell/jobs/Jobs.h"

#include "Gate.h"

using namespace std::chrono_literals;

class TestJobs : public QObject {
  Q_OBJECT
 private slots:
  void poolRunsByPriorityThenArrival();
  void poolNeverExceedsItsBound();
  void cancelGroupDropsQueuedAndFlagsRunning();
  void queueRunsInOrderOneAtATime();
  void queuePauseHoldsAndCancelStops();
  void channelDropsAfterClose();
  void heavyResultsComeOnePerPassInOrder();
  void turnsPassInOrderOfArrival();
  void aQuietHolderHoldsUpNoOne();
  void cancelEndsTheWaitForATurn();
};

void TestJobs::poolRunsByPriorityThenArrival() {
  JobPool pool(1);
  Gate gate;
  std::mutex m;
  std::vector<int> order;
  // The first job holds the only thread while the rest queue up.
  pool.Submit(1, 0, [&](const std::atomic<bool>&) { gate.Wait(); });
  auto record = [&](int n) {
    return [&, n](const std::atomic<bool>&) {
      std::lock_guard lock(m);
      order.push_back(n);
    };
  };
  pool.Submit(1, 0, record(1));
  pool.Submit(1, 5, record(2));
  pool.Submit(1, 0, record(3));
  pool.Submit(1, 5, record(4));
  gate.Open();
  QVERIFY(pool.WaitIdle(5s));
  QCOMPARE(order, (std::vector<int>{2, 4, 1, 3}));
}

void TestJobs::poolNeverExceedsItsBound() {
  JobPool pool(2);
  std::atomic<int> now{0}, most{0};
  for (int i = 0; i < 40; ++i) {
    pool.Submit(1, 0, [&](const std::atomic<bool>&) {
      const int n = ++now;
      int m = most.load();
      while (n > m && !most.compare_exchange_weak(m, n)) {
      }
      std::this_thread::yield();
      --now;
    });
  }
  QVERIFY(pool.WaitIdle(5s));
  QVERIFY(most.load() <= 2);
  QVERIFY(most.load() >= 1);
  QCOMPARE(pool.Pending(), 0);
}

void TestJobs::cancelGroupDropsQueuedAndFlagsRunning() {
  JobPool pool(1);
  Gate started, release;
  std::atomic<bool> sawCancel{false};
  std::atomic<int> ran{0};
  const auto a = JobPool::NewGroup(), b = JobPool::NewGroup();
  pool.Submit(a, 0, [&](const std::atomic<bool>& cancelled) {
    started.Open();
    release.Wait();
    sawCancel = cancelled.load();
  });
  for (int i = 0; i < 5; ++i) pool.Submit(a, 0, [&](const std::atomic<bool>&) { ++ran; });
  pool.Submit(b, 0, [&](const std::atomic<bool>&) { ran += 100; });
  started.Wait();
  QCOMPARE(pool.Pending(a), 6);
  pool.CancelGroup(a);
  QCOMPARE(pool.Pending(a), 1);  // the running one finishes by itself
  release.Open();
  QVERIFY(pool.WaitIdle(5s));
  QVERIFY(sawCancel.load());
  QCOMPARE(ran.load(), 100);
}

void TestJobs::queueRunsInOrderOneAtATime() {
  JobQueue queue;
  std::mutex m;
  std::vector<int> order;
  std::atomic<int> now{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 10; ++i) {
    queue.Enqueue([&, i](JobControl&) {
      if (++now > 1) overlapped = true;
      {
        std::lock_guard lock(m);
        order.push_back(i);
      }
      --now;
    });
  }
  QVERIFY(queue.WaitIdle(5s));
  QVERIFY(!overlapped.load());
  QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void TestJobs::queuePauseHoldsAndCancelStops() {
  JobQueue queue;
  Gate started;
  std::atomic<int> steps{0};
  std::atomic<bool> stopped{false};
  auto control = queue.Enqueue([&](JobControl& c) {
    started.Open();
    while (!c.CheckPoint()) {
      ++steps;
      std::this_thread::yield();
    }
    stopped = true;
  });
  std::atomic<bool> laterRan{false};
  auto later = queue.Enqueue([&](JobControl&) { laterRan = true; });
  later->Cancel();  // cancelled while waiting: never runs
  started.Wait();
  control->Pause();
  QVERIFY(control->IsPaused());
  // The job reaches its next check point and stays there.
  QTRY_VERIFY_WITH_TIMEOUT(control->IsHeld(), 5000);
  const int held = steps.load();
  control->Cancel();  // a paused job wakes up to stop
  QVERIFY(queue.WaitIdle(5s));
  QVERIFY(stopped.load());
  QCOMPARE(steps.load(), held);  // no step ran while held
  QVERIFY(!laterRan.load());
}

void TestJobs::channelDropsAfterClose() {
  auto receiver = std::make_unique<QObject>();
  auto channel = MakeChannel(receiver.get());
  int calls = 0;
  channel->Post([&] { ++calls; });
  QTRY_COMPARE(calls, 1);
  channel->Post([&] { ++calls; });
  channel->Close();  // posted before Close, run after it: dropped
  channel->Post([&] { ++calls; });
  QCoreApplication::processEvents();
  QCOMPARE(calls, 1);
  // A receiver destroyed with calls on their way: Qt drops them.
  auto other = std::make_unique<QObject>();
  auto channel2 = MakeChannel(other.get());
  channel2->Post([&] { ++calls; });
  channel2->Close();
  other.reset();
  QCoreApplication::processEvents();
  QCOMPARE(calls, 1);
}

namespace {
class Receiver : public QObject {
 public:
  explicit Receiver(std::vector<int>* log) : log_(log) {}
  void Got(int v) { log_->push_back(v); }

 private:
  std::vector<int>* log_;
};
}  // namespace

void TestJobs::heavyResultsComeOnePerPassInOrder() {
  std::vector<int> log;
  auto a = std::make_unique<Receiver>(&log);
  auto b = std::make_unique<Receiver>(&log);
  auto gone = std::make_unique<Receiver>(&log);
  bool heavy = true;
  auto channelA = MakeChannel(a.get());
  auto channelB = MakeChannel(b.get());
  auto channelGone = MakeChannel(gone.get());
  for (auto* c : {channelA.get(), channelB.get(), channelGone.get()})
    c->PaceWhen([&] { return heavy; });
  channelA->PostTo(&Receiver::Got, 1);
  channelGone->PostTo(&Receiver::Got, 99);
  channelB->PostTo(&Receiver::Got, 10);
  channelA->PostTo(&Receiver::Got, 2);
  // Small, but behind what waits for A: it waits too.
  channelA->PostSmallTo(&Receiver::Got, 3);
  QCoreApplication::sendPostedEvents();
  QVERIFY(log.empty());
  gone.reset();  // its queued result is dropped, nothing runs for it
  heavy = false;
  channelB->PostSmallTo(&Receiver::Got, 11);  // light now, but B's 10 waits
  QCoreApplication::processEvents();
  QVERIFY2(log.size() <= 1, "one heavy result per pass");
  QTRY_COMPARE(log.size(), size_t(5));
  QCOMPARE(log, (std::vector<int>{1, 10, 2, 3, 11}));
  // Light again and nothing waiting: delivered with the posted call.
  log.clear();
  channelA->PostTo(&Receiver::Got, 4);
  QCoreApplication::sendPostedEvents();
  QCOMPARE(log, std::vector<int>{4});
}

// Joins its threads when the test ends, after the turns declared below it
// are given back: a failed check leaves no thread waiting for good.
struct Joiner {
  std::vector<std::thread> threads;
  ~Joiner() {
    for (auto& t : threads) t.join();
  }
};

void TestJobs::turnsPassInOrderOfArrival() {
  CpuTurns turns(1, 0ms, 1h);
  std::atomic<bool> never{false};
  std::mutex m;
  std::vector<char> order;
  std::atomic<int> most{0};
  Joiner joiner;
  CpuTurn mine(turns, never);
  QVERIFY(mine.Held());
  mine.Beat();  // no one waits: the turn stays
  QVERIFY(mine.Held());

  const auto take = [&](char who) {
    return std::thread([&, who] {
      CpuTurn turn(turns, never);
      most = std::max(most.load(), turns.Active());
      std::lock_guard lock(m);
      order.push_back(who);
    });
  };
  joiner.threads.push_back(take('b'));
  QTRY_COMPARE(turns.Waiting(), 1);
  joiner.threads.push_back(take('c'));
  QTRY_COMPARE(turns.Waiting(), 2);
  // The slice is used up and others wait: the turn goes to them, first come
  // first, and comes back.
  mine.Beat();
  QVERIFY(mine.Held());
  QCOMPARE(turns.Waiting(), 0);
  std::lock_guard lock(m);
  QCOMPARE(order, (std::vector<char>{'b', 'c'}));
  QCOMPARE(most.load(), 1);
}

void TestJobs::aQuietHolderHoldsUpNoOne() {
  // A holder stuck in the kernel (a dead mount) stops reporting: a waiter
  // goes ahead once the holder has been quiet for the stale time.
  CpuTurns turns(1, 1h, 30ms);
  Joiner joiner;
  std::atomic<bool> never{false};
  CpuTurn stuck(turns, never);
  std::atomic<bool> got{false};
  joiner.threads.emplace_back([&] {
    CpuTurn turn(turns, never);
    got = turn.Held();
  });
  QTRY_VERIFY_WITH_TIMEOUT(got.load(), 10000);
  QVERIFY(stuck.Held());
}

void TestJobs::cancelEndsTheWaitForATurn() {
  CpuTurns turns(1, 1h, 1h);
  Joiner joiner;
  std::atomic<bool> never{false};
  CpuTurn holder(turns, never);
  std::atomic<bool> cancel{false};
  std::atomic<int> state{0};  // 1 waiting ... 2 returned, 3 returned holding
  joiner.threads.emplace_back([&] {
    state = 1;
    CpuTurn turn(turns, cancel);
    turn.Beat();  // a cancelled worker's beats wait for nothing
    state = turn.Held() ? 3 : 2;
  });
  QTRY_COMPARE(turns.Waiting(), 1);
  cancel = true;
  QTRY_COMPARE_WITH_TIMEOUT(state.load(), 2, 10000);
  QCOMPARE(turns.Waiting(), 0);
  QCOMPARE(turns.Active(), 1);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestJobs)
#include "tst_jobs.moc"
