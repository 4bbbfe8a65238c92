#pragma once

// A window-thread dispatcher whose "window thread" is whoever calls
// runPosted(): posted calls wait in a queue until then, as they wait in a
// busy event loop. runAndWait() runs at once. Safe to post from any thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "common/WindowThreadDispatcher.h"

namespace testing_support {

class QueuedDispatcher : public WindowThreadDispatcher {
 public:
  void post(std::function<void()> call) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
    posted_.notify_all();
  }
  void runAndWait(std::function<void()> call) override { call(); }

  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

  bool waitForPosted(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
  }

  // Runs the calls posted so far, in order, on the calling thread.
  void runPosted() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(queue_);
    }
    for (auto& call : calls) call();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace testing_support
