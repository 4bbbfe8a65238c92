/*
 * Carries each upgrade-window request on the record's command channel: the request is queued on
 * the record, then its device thread is started or woken to send it. connect() makes the channel
 * and marks it to stay open between requests. releaseAll() clears that mark and stops every
 * channel in the main table. checkTimeouts only checks the upgrade time-outs; it queues nothing
 * and wakes no thread.
 */
#include "operations/ChannelUpgradeOps.h"

#include <mutex>

#include "device/DeviceRequests.h"
#include "device/FirmwareUpgradeRequests.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RecordChannel.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;
}  // namespace

void ChannelUpgradeOps::connect(ZIVDevice& record) {
  ensureChannel(record, manager_);
  {
    Guard guard(record.sendLock);
    // The flag is set under the send lock, the same lock releaseAll takes. A record without a
    // channel is skipped.
    if (record.channel) record.channel->keepOpen = true;
  }
  startOrWakeDeviceThread(record, manager_);
}

// Each request wakes the device thread: a channel whose loop has ended
// since (the device closed it) is opened again for it.
void ChannelUpgradeOps::requestUpgrade(ZIVDevice& record, std::uint32_t firmwareSize) {
  sendUpgradeRequest(record, firmwareSize);
  startOrWakeDeviceThread(record, manager_);
}

void ChannelUpgradeOps::querySize(ZIVDevice& record) {
  sendSizeQuery(record);
  startOrWakeDeviceThread(record, manager_);
}

void ChannelUpgradeOps::queryProgress(ZIVDevice& record) {
  sendProgressQuery(record);
  startOrWakeDeviceThread(record, manager_);
}

void ChannelUpgradeOps::checkTimeouts(ZIVDevice& record) { checkUpgradeTimeouts(record); }

void ChannelUpgradeOps::reboot(ZIVDevice& record) {
  sendReboot(record, false);
  startOrWakeDeviceThread(record, manager_);
}

void ChannelUpgradeOps::releaseAll() {
  // The registry stays locked for the whole walk, so the main table cannot change meanwhile.
  std::lock_guard hold(manager_);
  for (auto& [mac, record] : manager_.table(DeviceTableId::main)) {
    Guard guard(record->sendLock);
    if (!record->channel) continue;
    // Clearing keepOpen lets the channel close, and stop ends its loop.
    record->channel->keepOpen = false;
    record->channel->stop = true;
  }
}
