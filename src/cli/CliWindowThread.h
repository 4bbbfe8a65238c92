#pragma once

// The command line's stand-in for a window thread: calls posted or run from
// workers wait in a queue until the main loop runs them, so that whatever
// the core hands to "the window thread" runs on the main thread, one call
// at a time, as in the desktop program.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "common/WindowThreadDispatcher.h"

class CliWindowThread : public WindowThreadDispatcher {
 public:
  void post(std::function<void()> call) override;
  // Waits until the main loop has run the call.
  void runAndWait(std::function<void()> call) override;
  // On the main thread: runs the calls queued so far.
  void runPending();

 private:
  std::mutex lock_;
  std::condition_variable ran_;
  std::deque<std::function<void()>> calls_;
  std::uint64_t queued_ = 0;
  std::uint64_t done_ = 0;
};
