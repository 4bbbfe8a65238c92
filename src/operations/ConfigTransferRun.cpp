#include "operations/ConfigTransferRun.h"

#include "config_transfer/TransferStatus.h"
#include "discovery/SearchManager.h"
#include "operations/THttpClientThread.h"

ConfigTransferRun::ConfigTransferRun(SearchManager& manager, WebClientContext context)
    : manager_(manager), context_(std::move(context)) {}

ConfigTransferRun::~ConfigTransferRun() { finish(); }

bool ConfigTransferRun::start(const std::vector<ZIVDevice*>& devices, std::uint16_t op, const std::string& path,
                              bool routeMode, std::string& error) {
  finish();
  for (ZIVDevice* device : devices) {
    device->transferOp = op;
    device->transferStatus = TransferStatus::wait;
  }
  {
    platform::LockWithEntryCounter::Guard hold(manager_.transferJobsLock);
    manager_.transferPath = path;
    manager_.transferJobs = devices;
  }
  worker_ = std::make_unique<THttpClientThread>(manager_, context_);
  worker_->routeMode = routeMode;
  if (worker_->start()) return true;
  error = worker_->startErrorText();
  worker_.reset();
  for (ZIVDevice* device : devices) {
    device->transferOp = TransferOp::none;
    device->transferStatus = TransferStatus::failed;
  }
  return false;
}

void ConfigTransferRun::stop() {
  if (worker_) worker_->terminate();
}

void ConfigTransferRun::finish() {
  if (worker_) {
    worker_->stopAndWait();
    worker_.reset();
  }
  platform::LockWithEntryCounter::Guard hold(manager_.transferJobsLock);
  manager_.transferJobs.clear();
}
