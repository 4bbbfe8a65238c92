#include "operations/HttpServiceController.h"

#include "common/StringTable.h"
#include "config_transfer/TransferStatus.h"
#include "operations/ConfigTransferJobs.h"
#include "device/ZIVDevice.h"

namespace {

// Initial, Wait and Running: the job has not ended.
bool unfinished(std::uint8_t status) { return status < TransferStatus::success; }

}  // namespace

std::string transferStatusText(std::uint8_t status) {
  return stringResource(StringId::transferStatusBase + status);
}

HttpServiceController::HttpServiceController(ConfigTransferJobs& jobs, int mode) : jobs_(jobs), mode_(mode) {}

std::string HttpServiceController::caption() const {
  return stringResource(mode_ == kExportMode ? StringId::configExportCaption : StringId::httpServiceCaption);
}

void HttpServiceController::show() {
  rows_.clear();
  {
    platform::LockWithEntryCounter::Guard hold(jobs_.lock);
    for (ZIVDevice* device : jobs_.devices) {
      HttpServiceRow row;
      row.device = device;
      row.number = std::to_string(rows_.size() + 1);
      std::lock_guard info(device->infoLock);
      row.modelName = device->modelName;
      row.deviceIp = device->deviceIp;
      row.macAddr = device->macAddr;
      row.status = transferStatusText(TransferStatus::wait);
      rows_.push_back(std::move(row));
    }
  }
  timerRunning_ = true;
  stopVisible_ = true;
}

void HttpServiceController::tick() {
  timerRunning_ = false;
  int unfinishedJobs = 0;
  for (HttpServiceRow& row : rows_) {
    const std::uint8_t status = row.device->transferStatus;
    row.status = transferStatusText(status);
    if (unfinished(status)) ++unfinishedJobs;
  }
  stopVisible_ = unfinishedJobs != 0;
  timerRunning_ = unfinishedJobs != 0;
}

void HttpServiceController::stop() {
  for (HttpServiceRow& row : rows_) {
    std::uint8_t status = row.device->transferStatus;
    if (!unfinished(status)) continue;
    row.device->transferOp = 0;
    // The running job cannot be called back: it keeps its row, and the
    // window its timer, until it shows how it ended. A queued job the worker
    // takes up just now is running too: it is not marked cancelled.
    if (status != TransferStatus::running) {
      row.device->transferStatus.compare_exchange_strong(status, TransferStatus::cancelled);
    }
  }
}

void HttpServiceController::close() {
  rows_.clear();
  timerRunning_ = false;
  closed_ = true;
}
