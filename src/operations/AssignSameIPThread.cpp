/*
 * Serves several devices that share one address, one at a time, on a thread. For each device, it
 * wakes the device thread, polls for the result of the request queued under its MAC, and then
 * removes its host entries so the next device can have entries for the same address. served() can
 * be read from another thread while this runs.
 */
#include "operations/AssignSameIPThread.h"

#include <thread>

#include "device/DeviceRequests.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/HostEntries.h"

namespace {
// The MAC is read under the record's info lock.
std::string macOf(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard guard(record.infoLock);
  return record.macAddr;
}
}  // namespace

AssignSameIPThread::AssignSameIPThread(std::vector<ZIVDevice*> duplicates,
                                       std::map<std::string, std::uint32_t> requestIds, DeviceRegistry& manager,
                                       StartOrWake startOrWake, std::chrono::milliseconds longestWait)
    : duplicates_(std::move(duplicates)),
      requestIds_(std::move(requestIds)),
      manager_(manager),
      startOrWake_(std::move(startOrWake)),
      longestWait_(longestWait) {
  // The default captures the registry by reference, so the registry must outlive the thread.
  if (!startOrWake_) startOrWake_ = [&manager](ZIVDevice& record) { startOrWakeDeviceThread(record, manager); };
  setName("assign same ip");
}

AssignSameIPThread::~AssignSameIPThread() { stopAndWait(); }

// Returns a copy under the lock, so a caller on another thread never sees the list mid-append.
std::vector<std::string> AssignSameIPThread::served() const {
  std::lock_guard guard(servedLock_);
  return served_;
}

void AssignSameIPThread::waitForResult(const ZIVDevice& record, std::uint32_t requestId) {
  // Each device has its own deadline. The poll ends on termination, when a result arrives or at
  // the deadline, checking every kStep.
  const auto deadline = std::chrono::steady_clock::now() + longestWait_;
  while (!terminated() && !resultOf(record, requestId).has_value() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kStep);
  }
}

void AssignSameIPThread::Execute() {
  for (ZIVDevice* record : duplicates_) {
    if (terminated()) break;
    const std::string mac = macOf(*record);
    const auto queued = requestIds_.find(mac);
    // A device whose MAC has no queued request is still woken and waited on, with request id 0.
    const std::uint32_t requestId = queued == requestIds_.end() ? 0 : queued->second;
    {
      std::lock_guard guard(servedLock_);
      // The MAC is recorded before the wait, so served() already lists the device in progress.
      served_.push_back(mac);
    }
    startOrWake_(*record);
    waitForResult(*record, requestId);
    // The next device of the same address needs the entries for itself.
    removeEntries(*record, manager_);
  }
  // done_ is set also when termination cut the loop short.
  done_ = true;
}
