#pragma once

// A device thread without a thread, for the device operations' rules: it
// counts its wakes and reports a connection failure when told to. Installs
// itself on a record the way the first start-or-wake does.

#include <atomic>
#include <memory>
#include <mutex>

#include "device/DeviceWorker.h"
#include "device/ZIVDevice.h"

namespace testing_support {

class FakeDeviceWorker : public DeviceWorker {
 public:
  explicit FakeDeviceWorker(bool connectFailed = false) : connectFailed_(connectFailed) {}
  void wake() override { ++wakes; }
  void requestTerminate() override { terminated_ = true; }
  bool connectFailed() const override { return connectFailed_; }
  bool ending() const override { return terminated_; }
  void setConnectFailed(bool failed) { connectFailed_ = failed; }

  std::atomic<int> wakes{0};

 private:
  std::atomic<bool> connectFailed_;
  std::atomic<bool> terminated_{false};
};

// The record's fake thread, made (with `connectFailed`) when it has none.
inline FakeDeviceWorker& fakeWorkerOf(ZIVDevice& record, bool connectFailed = false) {
  std::lock_guard guard(record.workerLock);
  if (!record.deviceThread) record.deviceThread = std::make_unique<FakeDeviceWorker>(connectFailed);
  return static_cast<FakeDeviceWorker&>(*record.deviceThread);
}

// A start-or-wake that makes a fake thread whose connection fails or not,
// and wakes it.
inline auto fakeStartOrWake(bool connectFails) {
  return [connectFails](ZIVDevice& record) {
    FakeDeviceWorker& worker = fakeWorkerOf(record, connectFails);
    worker.setConnectFailed(connectFails);
    worker.wake();
  };
}

}  // namespace testing_support
