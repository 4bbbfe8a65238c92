/*
 * Workers post or queue calls under the lock; runPending drains them in order on the main thread,
 * releasing the lock while each call runs.
 */
#include "cli/CliWindowThread.h"

void CliWindowThread::post(std::function<void()> call) {
  std::lock_guard hold(lock_);
  calls_.push_back(std::move(call));
  ++queued_;
}

void CliWindowThread::runAndWait(std::function<void()> call) {
  std::unique_lock hold(lock_);
  calls_.push_back(std::move(call));
  // Tickets count in queue order and calls run first in, first out, so done_ reaching this ticket
  // means this call has run.
  const std::uint64_t ticket = ++queued_;
  ran_.wait(hold, [&] { return done_ >= ticket; });
}

void CliWindowThread::runPending() {
  std::unique_lock hold(lock_);
  while (!calls_.empty()) {
    std::function<void()> call = std::move(calls_.front());
    calls_.pop_front();
    hold.unlock();
    call();
    hold.lock();
    ++done_;
    ran_.notify_all();
  }
}
