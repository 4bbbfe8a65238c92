#pragma once

// Wakes a thread that waits on its sockets: an eventfd that another thread
// makes readable, polled beside the sockets.

namespace platform {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread: the next (or the running) wait on handle() returns.
  void notify();
  // The waiting thread, once woken: readable again only after a notify().
  void clear();
  // -1 when the system gave no eventfd; the waits then end on their time-out.
  int handle() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace platform
