/*
 * The closing time in closedAt_, guarded by lock_, is the whole state. closeWindow sets it once
 * and wakes every waiter on closed_. showModal and waitUntilClosed return as soon as it is set,
 * even when it was set before they began.
 */
#include "support/BlockingWaitWindow.h"

void BlockingWaitWindow::showModal() {
  std::unique_lock guard(lock_);
  closed_.wait(guard, [&] { return closedAt_.has_value(); });
}

bool BlockingWaitWindow::isShowing() const {
  std::lock_guard guard(lock_);
  return !closedAt_;
}

void BlockingWaitWindow::closeWindow() {
  std::lock_guard guard(lock_);
  if (!closedAt_) closedAt_ = Clock::now();
  closed_.notify_all();
}

std::optional<BlockingWaitWindow::Clock::time_point> BlockingWaitWindow::closedAt() const {
  std::lock_guard guard(lock_);
  return closedAt_;
}

bool BlockingWaitWindow::waitUntilClosed(Clock::duration limit) const {
  std::unique_lock guard(lock_);
  return closed_.wait_for(guard, limit, [&] { return closedAt_.has_value(); });
}
