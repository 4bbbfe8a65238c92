#pragma once

// Refresh of one device: queues the dynamic information request, wakes the
// device thread and waits in 500 ms steps for the answer, up to the
// connection time-out. Without an answer it warns with message 178; either
// way it closes the wait window, both on the window thread.

#include "operations/QueryWaitWindow.h"
#include "platform/WorkerThread.h"

class MessageSink;
class DeviceRegistry;
class WindowThreadDispatcher;
class ZIVDevice;

class QueryInfoThreadDyna : public platform::WorkerThread {
 public:
  // `record` may be null (nothing to do). The dispatcher and the message
  // sink must outlive the calls the worker hands to the window thread.
  QueryInfoThreadDyna(ZIVDevice* record, WaitWindowRef window, DeviceRegistry& manager,
                      WindowThreadDispatcher& dispatcher, MessageSink& messages);
  ~QueryInfoThreadDyna() override;

 protected:
  void Execute() override;

 private:
  ZIVDevice* record_;
  WaitWindowRef window_;
  DeviceRegistry& manager_;
  WindowThreadDispatcher& dispatcher_;
  MessageSink& messages_;
};
