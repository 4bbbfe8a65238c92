/*
 * Runs the watch as passes counted in one-second ticks. beginPass notes each main-table record's
 * reply count and sends one broadcast request. tick sends a second request and, once the interval
 * is reached, ends the pass and begins the next. endPass hands NetworkWatch only the records whose
 * reply count rose, then shows each change in the list and logs it. rebaseline resets the watch to
 * the whole table. Every entry point does nothing while running_ is false, and table reads hold
 * the registry's lock.
 */
#include "app/WatchNetworkController.h"

#include <algorithm>
#include <mutex>

#include "app/MainWindowView.h"
#include "device/ZIVDevice.h"
#include "registry/ActivityLog.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"

namespace {

constexpr const char* kRecordCode = "********";

std::string escaped(const std::string& deviceText) { return ActivityLog::escapeDatagramText(deviceText); }

// Field names reported by NetworkWatch become the log's captions. An unknown name is logged as it
// stands, and fieldValue gives it an empty value.
std::string fieldCaption(const std::string& field) {
  if (field == "deviceIp") return "IP address";
  if (field == "firmwareVersion") return "firmware";
  if (field == "modelName") return "model";
  return field;
}

std::string fieldValue(const WatchedDevice& device, const std::string& field) {
  if (field == "deviceIp") return device.deviceIp;
  if (field == "firmwareVersion") return device.firmwareVersion;
  if (field == "modelName") return device.modelName;
  return {};
}

}  // namespace

WatchNetworkController::WatchNetworkController(DeviceRegistry& manager, SearchThreadControl& sending,
                                               MainWindowView& view, int intervalSeconds)
    : manager_(manager),
      sending_(sending),
      view_(view),
      intervalTicks_(std::max(intervalSeconds, kShortestIntervalSeconds)) {}

void WatchNetworkController::start() {
  if (running_) return;
  running_ = true;
  manager_.activityLog().writeRecord(kRecordCode, "Watch network started: one search every " +
                                                      std::to_string(intervalTicks_) + " s");
  // Comes after running_ is set, because rebaseline returns at once while the watch is not
  // running.
  rebaseline();
}

void WatchNetworkController::stop() {
  if (!running_) return;
  running_ = false;
  manager_.activityLog().writeRecord(kRecordCode, "Watch network stopped");
}

void WatchNetworkController::rebaseline() {
  if (!running_) return;
  // A fresh watch forgets earlier missed-pass counts. The changes from feeding it the whole table
  // are dropped, so the baseline makes no records or marks.
  watch_ = NetworkWatch();
  watch_.update(tableDevices(false));
  beginPass();
}

void WatchNetworkController::tick() {
  if (!running_) return;
  ++ticksInPass_;
  // With an interval of 5, requests go out at tick 0, from beginPass, and at tick 2, and the pass
  // ends at tick 5.
  if (ticksInPass_ == kSecondRequestTick) sending_.sendOnce();
  if (ticksInPass_ < intervalTicks_) return;
  // The next pass begins in the same tick, so passes follow with no gap.
  endPass();
  beginPass();
}

void WatchNetworkController::beginPass() {
  ticksInPass_ = 0;
  // As at the start of a broadcast search: the replies' adapter texts follow
  // the machine's addresses as they are now.
  manager_.refreshAdapters();
  repliesAtPassStart_.clear();
  {
    // The registry itself is the lock guarding its tables.
    std::lock_guard hold(manager_);
    for (const auto& [mac, record] : manager_.table(DeviceTableId::main)) {
      repliesAtPassStart_.emplace(mac, record->searchReplies);
    }
  }
  // A directed search leaves the thread in broadcast mode; set anyway, as
  // the broadcast search does.
  sending_.setSearchMode(SearchMode::broadcast);
  sending_.setReceiveEnabled(false);
  sending_.sendOnce();
}

void WatchNetworkController::endPass() {
  const std::vector<WatchChange> changes = watch_.update(tableDevices(true));
  for (const WatchChange& change : changes) {
    show(change);
    manager_.activityLog().writeRecord(kRecordCode, recordText(change));
  }
  if (!changes.empty()) {
    view_.showStatus("Watch network: " + std::to_string(watch_.presentCount()) + " ZIV devices answer");
  }
}

std::vector<WatchedDevice> WatchNetworkController::tableDevices(bool answeredOnly) const {
  std::vector<WatchedDevice> devices;
  std::lock_guard hold(manager_);
  for (const auto& [mac, record] : manager_.table(DeviceTableId::main)) {
    if (answeredOnly) {
      // A record that a search of another command made during the pass has
      // answered too: it is not in the snapshot.
      const auto before = repliesAtPassStart_.find(mac);
      // A record made during the pass has no snapshot entry and is compared with 0, so any reply
      // it has counts.
      const std::uint64_t earlier = before == repliesAtPassStart_.end() ? 0 : before->second;
      if (record->searchReplies <= earlier) continue;
    }
    // The record's info lock is held while its address, model and firmware are copied together.
    platform::LockWithEntryCounter::Guard info(record->infoLock);
    devices.push_back({mac, record->deviceIp, record->modelName, record->firmwareVersion, std::nullopt});
  }
  return devices;
}

void WatchNetworkController::show(const WatchChange& change) {
  const std::string& mac = change.device.macAddr;
  switch (change.event) {
    case WatchEvent::appeared:
      // A row already in the list belongs to a device that had been marked missing.
      if (view_.listRows().findRow(mac) >= 0) {
        // Back after it had stopped answering: an ordinary row again.
        view_.refreshRow(mac);
        view_.markRow(mac, DeviceListRowMark::none);
      } else {
        view_.appendRow(mac);
        view_.markRow(mac, DeviceListRowMark::appeared);
      }
      break;
    case WatchEvent::changed:
      view_.refreshRow(mac);
      break;
    case WatchEvent::stopped:
      view_.markRow(mac, DeviceListRowMark::missing);
      break;
  }
}

// A changed address and firmware give, for example, "Watch network: <mac> changed: IP address a ->
// b, firmware x -> y": the first field follows a space, each later one a comma.
std::string WatchNetworkController::recordText(const WatchChange& change) {
  const WatchedDevice& device = change.device;
  std::string text = "Watch network: " + escaped(device.macAddr);
  switch (change.event) {
    case WatchEvent::appeared:
      return text + " appeared at " + escaped(device.deviceIp) + " (" + escaped(device.modelName) + ", firmware " +
             escaped(device.firmwareVersion) + ")";
    case WatchEvent::changed: {
      text += " changed:";
      const char* separator = " ";
      for (const std::string& field : change.changedFields) {
        text += separator + fieldCaption(field) + " " + escaped(fieldValue(change.previous, field)) + " -> " +
                escaped(fieldValue(device, field));
        separator = ", ";
      }
      return text;
    }
    case WatchEvent::stopped:
      return text + " stopped answering (last at " + escaped(device.deviceIp) + ")";
  }
  // Reached only for an event value outside the three handled ones.
  return text;
}
