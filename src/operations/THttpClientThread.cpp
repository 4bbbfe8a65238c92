#include "operations/THttpClientThread.h"

#include <vector>

#include "config_transfer/TransferStatus.h"
#include "config_transfer/TransferSteps.h"
#include "config_transfer/WebSequences.h"
#include "discovery/SearchManager.h"
#include "operations/HostEntries.h"

THttpClientThread::THttpClientThread(SearchManager& manager, WebClientContext context)
    : manager_(manager), context_(std::move(context)) {
  setName("http client");
}

THttpClientThread::~THttpClientThread() { stopAndWait(); }

void THttpClientThread::Execute() {
  std::vector<ZIVDevice*> jobs;
  {
    platform::LockWithEntryCounter::Guard hold(manager_.transferJobsLock);
    jobs = manager_.transferJobs;
  }
  for (ZIVDevice* device : jobs) runJob(*device);
}

std::string THttpClientThread::jobPath() {
  platform::LockWithEntryCounter::Guard hold(manager_.transferJobsLock);
  return manager_.transferPath;
}

void THttpClientThread::steerTo(ZIVDevice& device) {
  if (!routeMode) return;
  removeEntries(device, manager_);
  installEntries(device, manager_);
}

void THttpClientThread::releaseRoute(ZIVDevice& device) {
  if (routeMode) removeEntries(device, manager_);
}

void THttpClientThread::runJob(ZIVDevice& device) {
  const auto op = device.transferOp.load();
  if (op != 0) device.transferStatus = TransferStatus::wait;
  if (op == 2) importJob(device);
  if (op == 3) exportJob(device);
  device.transferOp = 0;
}

bool THttpClientThread::exportJob(ZIVDevice& device) {
  device.transferStatus = TransferStatus::running;
  const std::string folder = jobPath();
  if (folder.empty()) {
    device.transferStatus = TransferStatus::failed;
    return false;
  }
  steerTo(device);
  if (!webLogin(device, context_)) return false;
  if (!exportToFolder(device, folder, context_)) return false;
  webLogout(device, context_);
  releaseRoute(device);
  device.transferStatus = TransferStatus::success;
  return true;
}

bool THttpClientThread::importJob(ZIVDevice& device) {
  device.transferStatus = TransferStatus::running;
  const std::string file = jobPath();
  if (file.empty()) {
    device.transferStatus = TransferStatus::fileNotFound;
    return false;
  }
  steerTo(device);
  if (!webLogin(device, context_)) return false;
  if (!importFromFile(device, file, context_)) return false;
  // No logout: the device restarts.
  releaseRoute(device);
  device.transferStatus = TransferStatus::success;
  return true;
}
