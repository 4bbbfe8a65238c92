#pragma once

// The one way tests wait for something another thread or process does: poll
// the condition until it holds or the limit has passed. Never a bare sleep
// to prove a point.

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// True as soon as `condition` holds; false when it still does not after
// `limit`.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::steady_clock::duration limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testing_support
