/*
 * Queues the upgrade requests on a record's channel and tracks the ones whose answer the record
 * waits for. The size, start and progress queries get a pendingCommands entry stamped in seconds
 * of a steady clock. checkUpgradeTimeouts measures against that same clock: it drops entries whose
 * reply left a result and turns overdue ones into a time-out state. queuePending takes sendLock to
 * queue and pendingLock to record the entry, one after the other.
 */
#include "device/FirmwareUpgradeRequests.h"

#include <chrono>

#include "device/ZIVDevice.h"
#include "protocol/FirmwareUpgrade.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

RequestId queueWithLogin(ZIVDevice& record, ApMessage message) {
  Guard guard(record.sendLock);
  // With no channel, or an empty message, nothing is queued and the id is empty. The flags mark
  // the request as needing a login, so enqueue also puts a HELLO on the priority queue.
  if (record.channel == nullptr || message.empty()) return std::nullopt;
  return record.channel->enqueue(std::move(message), false, true);
}

// The entry goes in after queueing: the reply may come first, and the check
// then finds its result and drops the entry.
RequestId queuePending(ZIVDevice& record, ApMessage message, std::uint16_t commandId) {
  const RequestId id = queueWithLogin(record, std::move(message));
  // A request that was not queued gets no entry, so nothing can time out for it.
  if (!id) return id;
  Guard guard(record.pendingLock);
  // The wait is counted from this moment, after the request is queued.
  record.pendingCommands[*id] = PendingCommand{commandId, upgradeClockSeconds()};
  return id;
}

// Whether a pending entry has run out, and what it does to the record.
bool expire(ZIVDevice& record, const PendingCommand& entry, std::int64_t waited) {
  // Example: sent at 100 with progressTimeout 30, the entry still waits at 130 and expires at 131.
  if (waited <= record.progressTimeout) return false;
  switch (entry.commandId) {
    case ApCommand::sizeQuery:
      // State 9 is the one waiting for this answer: a device that never
      // confirms the whole file must not wait in it for ever.
      if (record.upgradeState <= UpgradeState::fileSent) record.upgradeState = UpgradeState::uploadTimeout;
      return true;
    case ApCommand::startUpgrade:
      // START_UPGRADE must also pass upgradeTimeout, so its entry lasts until the later of the two
      // limits.
      if (waited <= record.upgradeTimeout) return false;
      record.upgradeState = UpgradeState::upgradeTimeout;
      return true;
    case ApCommand::progressQuery:
      // A state at or past succeeded is left as it is; the entry is dropped either way.
      if (record.upgradeState < UpgradeState::succeeded) record.upgradeState = UpgradeState::upgradeTimeout;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::int64_t upgradeClockSeconds() {
  // A steady clock does not follow wall-clock changes, so now - timeSent cannot jump or turn
  // negative.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

RequestId sendUpgradeRequest(ZIVDevice& record, std::uint32_t fileSize) {
  return queueWithLogin(record, buildUpgradeRequest(record.utilityID, record.deviceID, fileSize));
}

RequestId sendSizeQuery(ZIVDevice& record) {
  return queuePending(record, buildSizeQuery(record.utilityID, record.deviceID), ApCommand::sizeQuery);
}

RequestId sendStartUpgrade(ZIVDevice& record) {
  return queuePending(record, buildStartUpgrade(record.utilityID, record.deviceID), ApCommand::startUpgrade);
}

RequestId sendProgressQuery(ZIVDevice& record) {
  return queuePending(record, buildProgressQuery(record.utilityID, record.deviceID),
                      ApCommand::progressQuery);
}

void checkUpgradeTimeouts(ZIVDevice& record, std::int64_t now) {
  Guard guard(record.pendingLock);
  for (auto entry = record.pendingCommands.begin(); entry != record.pendingCommands.end();) {
    const std::uint32_t requestId = entry->first;
    // An answered request loses its result and its entry together, so neither piles up.
    if (resultOf(record, requestId)) {
      forgetResult(record, requestId);
      entry = record.pendingCommands.erase(entry);
    } else if (expire(record, entry->second, now - entry->second.timeSent)) {
      entry = record.pendingCommands.erase(entry);
    } else {
      ++entry;
    }
  }
}

void checkUpgradeTimeouts(ZIVDevice& record) { checkUpgradeTimeouts(record, upgradeClockSeconds()); }

void forgetPendingUpgradeCommands(ZIVDevice& record) {
  Guard guard(record.pendingLock);
  // Each entry's result is forgotten before the map is emptied, so no stale result is left behind.
  for (const auto& [requestId, entry] : record.pendingCommands) forgetResult(record, requestId);
  record.pendingCommands.clear();
}

void cancelUpgrade(ZIVDevice& record) {
  // Sets both the state and the stop flag that the transfer checks.
  record.upgradeState = UpgradeState::cancelled;
  record.firmwareStop = true;
}
