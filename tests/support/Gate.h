#pragma once
// A gate the test opens when it is ready, so that work on another thread
// can be held mid-run without sleeping.
#include <condition_variable>
#include <mutex>

class Gate {
 public:
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};
