/*
 * Fills the shared job list and runs one THttpClientThread over it. Each start first finishes the
 * previous worker, so only one worker uses jobs_ at a time. Devices are marked with their
 * operation and a wait status before the worker exists; if the start fails, they are marked
 * failed.
 */
#include "operations/ConfigTransferRun.h"

#include "config_transfer/TransferStatus.h"
#include "registry/DeviceRegistry.h"
#include "operations/THttpClientThread.h"

ConfigTransferRun::ConfigTransferRun(DeviceRegistry& manager, WebClientContext context)
    : manager_(manager), context_(std::move(context)) {}

ConfigTransferRun::~ConfigTransferRun() { finish(); }

platform::Result ConfigTransferRun::start(const std::vector<ZIVDevice*>& devices, std::uint16_t op,
                                          const std::string& path, bool routeMode) {
  // The old worker is ended and the list emptied before the list is filled again.
  finish();
  for (ZIVDevice* device : devices) {
    device->transferOp = op;
    device->transferStatus = TransferStatus::wait;
  }
  {
    // Written under the job lock because the progress window reads these fields.
    platform::LockWithEntryCounter::Guard hold(jobs_.lock);
    jobs_.path = path;
    jobs_.devices = devices;
  }
  worker_ = std::make_unique<THttpClientThread>(manager_, jobs_, context_);
  worker_->routeMode = routeMode;
  platform::Result started = worker_->start();
  if (started) return started;
  // Dropping the worker leaves stop and finish nothing to end.
  worker_.reset();
  for (ZIVDevice* device : devices) {
    device->transferOp = TransferOp::none;
    device->transferStatus = TransferStatus::failed;
  }
  return started;
}

void ConfigTransferRun::stop() {
  // Only asks the worker to end; it does not wait.
  if (worker_) worker_->terminate();
}

void ConfigTransferRun::finish() {
  if (worker_) {
    worker_->stopAndWait();
    worker_.reset();
  }
  platform::LockWithEntryCounter::Guard hold(jobs_.lock);
  // Emptied even when no worker ran.
  jobs_.devices.clear();
}
