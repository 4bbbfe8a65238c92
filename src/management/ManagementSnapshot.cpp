/*
 * Copies the managed devices into plain values under the registry lock and each record's info
 * lock, so readers of the snapshot need no lock. Records are copied in MAC order, and the numbers
 * are parsed afterwards from the copied texts.
 */
#include "management/ManagementSnapshot.h"

#include <charconv>
#include <mutex>
#include <utility>

#include "common/StringTable.h"
#include "registry/DeviceRegistry.h"

ManagedDeviceStatus managedDeviceStatus(std::uint8_t linkResult) {
  switch (linkResult) {
    case 0: return ManagedDeviceStatus::initial;
    case 1: return ManagedDeviceStatus::active;
    case 2:
    case 3: return ManagedDeviceStatus::unreachable;
    default: return ManagedDeviceStatus::none;
  }
}

std::string managedDeviceStatusText(ManagedDeviceStatus status) {
  switch (status) {
    case ManagedDeviceStatus::initial: return stringResource(StringId::deviceInitial);
    case ManagedDeviceStatus::active: return stringResource(StringId::deviceActive);
    case ManagedDeviceStatus::unreachable: return stringResource(StringId::deviceUnreachable);
    case ManagedDeviceStatus::none: break;
  }
  return {};
}

ManagementSnapshot takeManagementSnapshot(DeviceRegistry& registry, std::string stamp) {
  ManagementSnapshot snapshot;
  snapshot.stamp = std::move(stamp);
  // Held for the whole copy, so no record is added or removed while it runs.
  std::lock_guard table(registry);
  const DeviceTable& managed = registry.table(DeviceTableId::directed);
  snapshot.devices.reserve(managed.size());
  for (const auto& [mac, owned] : managed) {
    ZIVDevice& record = *owned;
    ManagedDeviceState& state = snapshot.devices.emplace_back();
    // Under the record's info lock: the range search's replies rewrite its
    // texts on the UDP thread.
    platform::LockWithEntryCounter::Guard info(record.infoLock);
    std::string& reportedModel = record.infoMap["Model name"];
    // Written into the record itself, so later passes and other readers keep the model name.
    if (record.modelName.empty() && !reportedModel.empty()) record.modelName = reportedModel;
    state.macAddr = record.macAddr;
    state.deviceIp = record.deviceIp;
    state.modelName = record.modelName;
    state.deviceName = record.infoMap["Device name"];
    state.groupName = record.groupName;
    state.firmwareVersion = record.firmwareVersion;
    state.groupId = record.groupId;
    state.status = managedDeviceStatus(record.linkResult);
    state.signalText = record.infoMap["Signal strength"];
    state.signalDbmText = record.infoMap["Signal strength (dBm)"];
    state.transmissionRateText = record.infoMap["Transmission rate"];
  }
  // The numbers outside the lock: the copy is what the lock is held for.
  for (ManagedDeviceState& state : snapshot.devices) {
    state.signalDbm = leadingNumber(state.signalDbmText);
    state.transmissionRate = leadingNumber(state.transmissionRateText);
  }
  return snapshot;
}

std::optional<double> leadingNumber(const std::string& text) {
  // Only spaces are skipped, so a leading tab, an empty text or an all-space text gives none.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  double value = 0;
  // from_chars reads only as far as the number goes: `54.0 Mbps` gives 54, while a leading plus
  // sign fails and gives none.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}
