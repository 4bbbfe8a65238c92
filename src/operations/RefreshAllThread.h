#pragma once

// Refresh All: queues the dynamic information request on every record of
// the broadcast search's table and waits, in 100 ms steps up to the
// connection time-out, until every one has its answer; then closes the wait
// window on the window thread. Devices without an answer get no message.

#include <map>

#include "device/DeviceRequests.h"
#include "operations/QueryWaitWindow.h"
#include "platform/WorkerThread.h"

class DeviceRegistry;
class WindowThreadDispatcher;
class ZIVDevice;

class RefreshAllThread : public platform::WorkerThread {
 public:
  RefreshAllThread(WaitWindowRef window, DeviceRegistry& manager, WindowThreadDispatcher& dispatcher);
  ~RefreshAllThread() override;

 protected:
  void Execute() override;

 private:
  // Queues the requests and wakes the device threads under the table lock.
  void queueRequests();
  void dropAnswered();

  WaitWindowRef window_;
  DeviceRegistry& manager_;
  WindowThreadDispatcher& dispatcher_;
  // Record -> the id of its request; worker thread only.
  std::map<ZIVDevice*, RequestId> pending_;
};
