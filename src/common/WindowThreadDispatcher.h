#pragma once

// How a worker hands a call to the window thread: the front end runs it in
// its event loop (the desktop program) or at once (the command line, tests).

#include <functional>

class WindowThreadDispatcher {
 public:
  virtual ~WindowThreadDispatcher() = default;
  // Runs `call` on the window thread later; returns at once.
  virtual void post(std::function<void()> call) = 0;
  // Runs `call` on the window thread and waits until it has run.
  virtual void runAndWait(std::function<void()> call) = 0;
};

// For front ends without a window thread: runs every call at once on the
// calling thread.
class DirectDispatcher : public WindowThreadDispatcher {
 public:
  void post(std::function<void()> call) override { call(); }
  void runAndWait(std::function<void()> call) override { call(); }
};
