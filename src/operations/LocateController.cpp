#include "operations/LocateController.h"

#include <mutex>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/DeviceWorker.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RecordChannel.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;

bool hasDeviceThread(const ZIVDevice& record) {
  std::lock_guard guard(record.workerLock);
  return record.deviceThread != nullptr;
}
}  // namespace

bool deviceConnectFailed(const ZIVDevice& record) {
  std::lock_guard guard(record.workerLock);
  return record.deviceThread != nullptr && record.deviceThread->connectFailed();
}

LocateController::LocateController(ZIVDevice& record, DeviceRegistry& manager, StartOrWake startOrWake)
    : record_(record), manager_(manager), startOrWake_(std::move(startOrWake)) {
  if (!startOrWake_) {
    startOrWake_ = [&manager](ZIVDevice& device) { startOrWakeDeviceThread(device, manager); };
  }
  Guard guard(record.infoLock);
  modelName_ = record.modelName;
  deviceIp_ = record.deviceIp;
  macAddr_ = record.macAddr;
  netMask_ = record.netMask;
}

void LocateController::start() {
  if (started_) return;
  started_ = true;
  ensureChannel(record_, manager_);
  startRequest_ = sendLocate(record_, false, true);
  threadExisted_ = hasDeviceThread(record_);
  startOrWake_(record_);
  timerRunning_ = true;
}

void LocateController::tick(MessageSink& messages) {
  if (!timerRunning_) return;
  if (deviceConnectFailed(record_)) {
    timerRunning_ = false;
    messages.warning(stringResource(StringId::connectionTimeout));
  }
}

void LocateController::ok() {
  timerRunning_ = false;
  closed_ = true;
}

void LocateController::finish() {
  if (!started_ || finished_) return;
  finished_ = true;
  timerRunning_ = false;
  closed_ = true;
  const bool connectFailed = deviceConnectFailed(record_);
  if (!threadExisted_ || connectFailed) {
    Guard guard(record_.sendLock);
    if (record_.channel) {
      record_.channel->keepOpen = false;
      // The start never reached the device: were it left queued, the next
      // connection (a refresh, say) would start a signal nobody stops.
      if (connectFailed) record_.channel->purge();
    }
    return;
  }
  stopRequest_ = sendLocate(record_, true, false);
  // The running loop takes the stop by itself; one that has ended since
  // (the device closed the connection) is woken for it.
  startOrWake_(record_);
}
