/*
 * Runs a WorkerThread's Execute() on a pthread. start() creates the thread with the optional stack
 * size, run() names it, calls Execute() and then sets finished_, and waitFor() joins it. Handle
 * keeps pthread_t out of the header and records whether a join is still owed.
 */
#include "platform/WorkerThread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace platform {

struct WorkerThread::Handle {
  pthread_t thread{};
  bool joinable = false;
};

WorkerThread::WorkerThread() : handle_(std::make_unique<Handle>()) {}

WorkerThread::~WorkerThread() {
  // Execute() is gone with the derived object: a running thread here would
  // call a pure virtual. Derived destructors must have stopped it.
  assert(!handle_->joinable);
  stopAndWait();
}

void* WorkerThread::run(void* self) {
  auto* worker = static_cast<WorkerThread*>(self);
  if (!worker->name_.empty()) {
    // pthread_setname_np rejects names longer than 15 characters, so the name is cut instead of
    // left unset.
    pthread_setname_np(pthread_self(), worker->name_.substr(0, kMaxNameLength).c_str());
  }
  worker->Execute();
  worker->finished_ = true;
  return nullptr;
}

Result WorkerThread::start() {
  if (handle_->joinable) return Result::success();
  terminateRequested_ = false;
  finished_ = false;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize_ > 0) {
    // A request below the system minimum would make the thread fail to start, so it is raised to
    // PTHREAD_STACK_MIN.
    pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize_, PTHREAD_STACK_MIN));
  }
  const int rc = pthread_create(&handle_->thread, &attributes, &WorkerThread::run, this);
  pthread_attr_destroy(&attributes);
  // Set only on success, so after a failed start started() stays false and start() may be tried
  // again.
  handle_->joinable = rc == 0;
  if (rc != 0) return Result::failure(std::strerror(rc));
  return Result::success();
}

void WorkerThread::waitFor() {
  // Joining the calling thread would deadlock, so waitFor() called from inside Execute() returns
  // at once.
  if (!handle_->joinable || pthread_equal(handle_->thread, pthread_self())) return;
  pthread_join(handle_->thread, nullptr);
  handle_->joinable = false;
}

bool WorkerThread::started() const { return handle_->joinable; }

}  // namespace platform
