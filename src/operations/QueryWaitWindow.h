#pragma once

// The wait window of Refresh and Refresh All as the core sees it: the front
// end shows it modally, "Stop" or the worker closes it.

#include <memory>
#include <mutex>

class QueryWaitWindow {
 public:
  virtual ~QueryWaitWindow() = default;
  // Shows the window modally; returns once it has closed.
  virtual void showModal() = 0;
  virtual bool isShowing() const = 0;
  virtual void closeWindow() = 0;
};

// What a worker's window-thread call holds of the wait window. The action
// releases it (on the window thread) before it destroys the window, so a
// call that runs after the action has ended finds nothing to close.
class WaitWindowRef {
 public:
  explicit WaitWindowRef(QueryWaitWindow& window);

  // Closes the window when it is showing and not yet released.
  void closeWhenShowing() const;
  void release();

 private:
  struct Shared {
    std::mutex lock;  // the dispatcher of tests and the command line calls from the worker
    QueryWaitWindow* window = nullptr;
  };
  std::shared_ptr<Shared> shared_;
};
