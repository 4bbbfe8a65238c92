/*
 * Runs the management polling loop. Execute rereads the period from the database on every turn
 * and, when a cycle is due, runs pollingCycle and then pauses. A cycle holds cycleLock_
 * throughout. It prepares the managed devices, copies the keys of the directed table under the
 * table lock, and categorises each remaining device that has a channel under that lock, then polls
 * it after letting the lock go. The monitoring values are atomics, read by other threads without
 * these locks.
 */
#include "management/queryManageDeviceInfoThread.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceRequests.h"
#include "registry/DeviceRegistry.h"
#include "management/Categorise.h"
#include "management/DatabaseManager.h"
#include "management/ManagementPeriods.h"
#include "management/ManagementSettingKeys.h"
#include "management/PrepareManagedDevices.h"
#include "operations/DeviceTCPThread.h"

namespace {

constexpr auto kStep = std::chrono::milliseconds(100);
constexpr auto kAfterCycle = std::chrono::seconds(ManagementPeriod::pollingPauseSeconds);

std::int64_t wholeSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool hasChannel(const ZIVDevice& record) {
  // The channel pointer is read under the record's sendLock, not under the table lock alone.
  platform::LockWithEntryCounter::Guard hold(record.sendLock);
  return record.channel != nullptr;
}

}  // namespace

void pollManagedDevice(ZIVDevice& record, DeviceRegistry& manager) {
  bool hasThread = false;
  {
    // deviceThread is read under workerLock, which is released before any queuing starts.
    std::lock_guard hold(record.workerLock);
    hasThread = record.deviceThread != nullptr;
  }
  // A new device thread logs in and asks for both by itself.
  if (hasThread) {
    queryBasicSettings(record, record.loginState != 1);
    queryDynamicInformation(record);
  }
  startOrWakeDeviceThread(record, manager);
}

queryManageDeviceInfoThread::queryManageDeviceInfoThread(DeviceRegistry& manager, DatabaseManager& database,
                                                         const DeviceCredentials* credentials, DevicePoll poll)
    : manager_(manager), database_(database), credentials_(credentials), poll_(std::move(poll)) {
  setName("mgmt polling");
  // The default lambda reaches manager_ through this; it lives in poll_, a member, so it never
  // outlives the object.
  if (!poll_) poll_ = [this](ZIVDevice& record) { pollManagedDevice(record, manager_); };
}

queryManageDeviceInfoThread::~queryManageDeviceInfoThread() { stopAndWait(); }

void queryManageDeviceInfoThread::Execute() {
  bool firstCycle = true;
  // firstCycle makes the first turn poll at once; lastCycle is meaningless until then.
  std::int64_t lastCycle = 0;
  double lastCycleSeconds = 0;
  while (!stopping()) {
    const int stored = database_.getIntProperty(ManagementSetting::queryInfoTime);
    const int period = pollingPeriodSeconds(stored);
    // The gap is published every turn from the current setting and the duration of the last cycle.
    gapSeconds_ = pollingGapSeconds(stored, lastCycleSeconds);
    const std::int64_t now = wholeSecondsNow();
    // The period is reread every turn, so a changed setting applies without a restart. With period
    // 3, a cycle started at second 100 is followed by one at second 103 or later.
    if (firstCycle || now - lastCycle >= period) {
      firstCycle = false;
      lastCycle = now;
      const auto start = std::chrono::steady_clock::now();
      pollingCycle();
      lastCycleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The closing pause is slept in 100 ms steps, so a stop request ends it within one step.
      for (auto waited = std::chrono::milliseconds(0); waited < kAfterCycle && !stopping(); waited += kStep) {
        std::this_thread::sleep_for(kStep);
      }
    } else {
      std::this_thread::sleep_for(kStep);
    }
  }
}

void queryManageDeviceInfoThread::pollingCycle() {
  // Held for the whole cycle, so holdCycles waits for it and the record pointers taken below stay
  // valid.
  std::lock_guard cycle(cycleLock_);
  prepareManagedDevices(manager_, credentials_, manager_.deviceSettings().searchOnly);
  std::vector<std::string> order;
  {
    std::lock_guard table(manager_);
    // Only the keys are copied, so the table lock is not held while devices are polled; a device
    // added after the copy waits for the next cycle.
    for (const auto& [mac, record] : manager_.table(DeviceTableId::directed)) order.push_back(mac);
  }
  for (const std::string& mac : order) {
    ZIVDevice* record = nullptr;
    {
      std::lock_guard table(manager_);
      // Stopping returns mid-cycle, and such a cycle never reaches cycles_ or lastCycleEndMs_.
      if (stopping()) return;
      record = manager_.find(mac, DeviceTableId::directed);
      // A device removed since the copy, or one without a channel, is skipped for this cycle.
      if (record == nullptr || !hasChannel(*record)) continue;
      categorise(*record, database_);
    }
    // Queuing takes the record's send lock and waking may wait for a device
    // thread that itself waits for the table lock: never with it held. The
    // record stays: removals from the managed table wait for the cycle.
    poll_(*record);
  }
  // Both counters change only for a cycle that reached its end.
  ++cycles_;
  lastCycleEndMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
}

std::optional<double> queryManageDeviceInfoThread::gapSeconds() const {
  const double gap = gapSeconds_;
  // gapSeconds_ starts at 0, so the result is none until Execute has stored a positive gap.
  if (gap <= 0) return std::nullopt;
  return gap;
}

std::optional<double> queryManageDeviceInfoThread::lastCycleEndUnixSeconds() const {
  const std::int64_t end = lastCycleEndMs_;
  if (end == 0) return std::nullopt;
  // Milliseconds to seconds: 2500 gives 2.5.
  return static_cast<double>(end) / 1000;
}
