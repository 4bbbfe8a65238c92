#pragma once

// The timers of the search and login progress windows, for tests and
// benchmarks that run a directed search without a screen: the controllers
// are ticked at the given pace on the calling thread.

#include <chrono>
#include <functional>
#include <thread>

#include "discovery/SearchController.h"
#include "operations/LoginController.h"

namespace testing_support {

// Ticks at the window's interval until it closes by itself, or until
// `enough` holds after a tick, which then stops it as "Stop" would.
inline void runSearchWindow(SearchController& search, const std::function<bool()>& enough = {}) {
  search.show();
  while (!search.closed()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(search.timerIntervalMs()));
    search.tick();
    if (!search.closed() && enough && enough()) search.stop();
  }
}

// Ticks every `interval` until the login window closes; it does so once
// every device has answered, or after the connection time-out in ticks.
inline void runLoginWindow(LoginController& login, std::chrono::milliseconds interval) {
  login.show();
  while (!login.closed()) {
    std::this_thread::sleep_for(interval);
    login.tick();
  }
}

}  // namespace testing_support
