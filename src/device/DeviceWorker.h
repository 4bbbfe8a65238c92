#pragma once

#include <functional>
#include <memory>

#include "platform/Result.h"

class ZIVDevice;

// The record's device worker as the record sees it: what opens and runs
// the record's channel (a thread of its own, or a place in a shared channel
// loop) lives with the device operations, above this layer.

class DeviceWorker {
 public:
  virtual ~DeviceWorker() = default;  // ends its work and waits for it
  // Work is waiting: open the channel and run it at the next turn.
  virtual void wake() = 0;
  // Asks the thread to end; returns at once.
  virtual void requestTerminate() = 0;
  // The last attempt to open the channel failed.
  virtual bool connectFailed() const = 0;
  // Asked to end (or ended): it takes no more work, and a new worker
  // replaces it once it is gone.
  virtual bool ending() const = 0;
};

// Makes and starts the worker that replaces a record's missing or ending
// worker (a failure when it cannot).
using DeviceWorkerStart = std::function<platform::ResultOf<std::unique_ptr<DeviceWorker>>(ZIVDevice& record)>;
