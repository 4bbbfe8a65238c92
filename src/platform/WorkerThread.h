#pragma once

// The one worker base: a std::thread running Execute(), with a terminate
// request that Execute polls. Derived classes call stopAndWait() in their
// destructor, before their own members go away.

#include <atomic>
#include <thread>

namespace platform {

class WorkerThread {
 public:
  WorkerThread() = default;
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts Execute() on a new thread (the "resume" of a suspended thread).
  void start();
  // Asks Execute() to end; returns at once.
  void terminate() { terminateRequested_ = true; }
  // Waits for Execute() to return.
  void waitFor();
  void stopAndWait() {
    terminate();
    waitFor();
  }
  bool started() const { return thread_.joinable(); }
  bool finished() const { return finished_; }
  // Asked to end, or already ended: no more work will be done.
  bool ending() const { return terminateRequested_ || finished_; }

 protected:
  virtual void Execute() = 0;
  bool terminated() const { return terminateRequested_; }

 private:
  std::thread thread_;
  std::atomic<bool> terminateRequested_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace platform
