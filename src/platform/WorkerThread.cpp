#include "platform/WorkerThread.h"

#include <cassert>

namespace platform {

WorkerThread::~WorkerThread() {
  // Execute() is gone with the derived object: a running thread here would
  // call a pure virtual. Derived destructors must have stopped it.
  assert(!thread_.joinable());
  if (thread_.joinable()) {
    terminate();
    thread_.join();
  }
}

void WorkerThread::start() {
  if (thread_.joinable()) return;
  terminateRequested_ = false;
  finished_ = false;
  thread_ = std::thread([this] {
    Execute();
    finished_ = true;
  });
}

void WorkerThread::waitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace platform
