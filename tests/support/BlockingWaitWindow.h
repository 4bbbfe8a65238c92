#pragma once

// A wait window without a screen, for tests of the flows that show one. It
// counts as showing from its creation until it is closed (from any thread),
// so a worker faster than the modal show still finds it open; the modal show
// blocks the calling thread until then.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "operations/QueryWaitWindow.h"

class BlockingWaitWindow : public QueryWaitWindow {
 public:
  using Clock = std::chrono::steady_clock;

  void showModal() override;
  bool isShowing() const override;
  void closeWindow() override;

  Clock::time_point createdAt() const { return createdAt_; }
  // When the window was closed; none while it shows.
  std::optional<Clock::time_point> closedAt() const;
  // Waits until the window has closed; false when `limit` passed first.
  bool waitUntilClosed(Clock::duration limit) const;

 private:
  const Clock::time_point createdAt_ = Clock::now();
  mutable std::mutex lock_;
  mutable std::condition_variable closed_;
  std::optional<Clock::time_point> closedAt_;
};
