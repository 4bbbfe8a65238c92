#pragma once

// One worker thread per device record: whenever it is woken it opens the
// record's channel, logs in and asks for the basic settings and the dynamic
// information when the device is not logged in yet, and runs the channel's
// loop until the channel has nothing left to do.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "device/DeviceWorker.h"
#include "platform/Result.h"
#include "platform/WorkerThread.h"

class DeviceRegistry;
class ZIVDevice;

class DeviceTCPThread : public platform::WorkerThread, public DeviceWorker {
 public:
  DeviceTCPThread(ZIVDevice& record, DeviceRegistry& manager);
  ~DeviceTCPThread() override;

  void wake() override;
  // Also stops the channel, so that a connect or loop in progress ends
  // within one loop wait.
  void requestTerminate() override;
  bool connectFailed() const override { return connectFailed_; }
  bool ending() const override { return WorkerThread::ending(); }

 protected:
  void Execute() override;

 private:
  void serveOnce();

  ZIVDevice& record_;
  DeviceRegistry& manager_;
  std::mutex lock_;  // wake_
  std::condition_variable wakeSignal_;
  bool wake_ = true;
  std::atomic<bool> connectFailed_{false};
  bool ranChannel_ = false;
};

// Start or wake: clears a stop asked for before it, then wakes the record's
// worker (unless the record is connected, when the running loop picks up
// new requests by itself), or creates and starts one: with the registry's
// worker start when one is set, else a device thread. A worker that cannot
// be started is reported (activity log and message sink) and the record is
// marked as not logged in.
void startOrWakeDeviceThread(ZIVDevice& record, DeviceRegistry& manager);

// The same for any kind of worker: `startWorker` makes and starts the one
// that replaces a missing or ending worker.
void startOrWakeDeviceWorker(ZIVDevice& record, DeviceRegistry& manager, const DeviceWorkerStart& startWorker);

// Stop device work: the thread is asked to end, the channel stops and lets
// go of the record. Returns at once; a connect or loop in progress ends
// within one loop wait. The record may be destroyed afterwards; its
// destructor waits for the thread.
void stopDeviceWork(ZIVDevice& record);
