#pragma once

// The one worker base: a thread running Execute(), with a terminate request
// that Execute polls. Derived classes call stopAndWait() in their destructor,
// before their own members go away.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/Result.h"

namespace platform {

class WorkerThread {
 public:
  WorkerThread();
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Before start(): a stack of this many bytes instead of the system's
  // default (thousands of device threads need small stacks).
  void setStackSize(std::size_t bytes) { stackSize_ = bytes; }
  // Before start(): the name the system shows for the thread (top -H, a
  // debugger); cut to the system's 15 characters.
  void setName(std::string name) { name_ = std::move(name); }
  static constexpr std::size_t kMaxNameLength = 15;

  // Starts Execute() on a new thread (the "resume" of a suspended thread).
  // A failure when the system could not create the thread.
  Result start();
  // Asks Execute() to end; returns at once.
  void terminate() { terminateRequested_ = true; }
  // Waits for Execute() to return.
  void waitFor();
  void stopAndWait() {
    terminate();
    waitFor();
  }
  bool started() const;
  bool finished() const { return finished_; }
  // Asked to end, or already ended: no more work will be done.
  bool ending() const { return terminateRequested_ || finished_; }

 protected:
  virtual void Execute() = 0;
  bool terminated() const { return terminateRequested_; }

 private:
  struct Handle;
  static void* run(void* self);

  std::unique_ptr<Handle> handle_;
  std::size_t stackSize_ = 0;
  std::string name_;
  std::atomic<bool> terminateRequested_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace platform
