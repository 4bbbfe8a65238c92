#pragma once

// The window-thread dispatcher of the desktop program: calls go through the
// application's event loop.

#include "common/WindowThreadDispatcher.h"

class QtDispatcher : public WindowThreadDispatcher {
 public:
  void post(std::function<void()> call) override;
  void runAndWait(std::function<void()> call) override;
};
