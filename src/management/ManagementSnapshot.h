#pragma once

// One update pass's picture of the managed devices, made under the table
// lock in one short copy: the console list, the status logs and the metrics
// page read it without touching the registry again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DeviceRegistry;

enum class ManagedDeviceStatus { none, initial, active, unreachable };

// The status of a record's linkResult: 0 initial, 1 active, 2 and 3
// unreachable, anything else none.
ManagedDeviceStatus managedDeviceStatus(std::uint8_t linkResult);
// "Initial", "Active", "Unreachable"; empty for none.
std::string managedDeviceStatusText(ManagedDeviceStatus status);

struct ManagedDeviceState {
  std::string macAddr;
  std::string deviceIp;
  std::string modelName;
  std::string deviceName;
  std::string groupName;
  std::string firmwareVersion;
  int groupId = -1;
  ManagedDeviceStatus status = ManagedDeviceStatus::none;
  // As the device reports them: the list and the status logs show them so.
  std::string signalText;
  std::string signalDbmText;
  std::string transmissionRateText;
  // The numbers those start with (-52 of "-52 dBm"); none when they do not
  // start with one.
  std::optional<double> signalDbm;
  std::optional<double> transmissionRate;
};

struct ManagementSnapshot {
  std::string stamp;                        // the pass's status-log time stamp
  std::vector<ManagedDeviceState> devices;  // in MAC text order
};

// The managed devices (the registry's directed table) as they are now. As
// everywhere in the console, reading a label a record lacks adds it empty,
// and a record without a model name takes the one its information reports.
ManagementSnapshot takeManagementSnapshot(DeviceRegistry& registry, std::string stamp);

// The number a device text starts with ("-52 dBm" gives -52); none when it
// does not start with one.
std::optional<double> leadingNumber(const std::string& text);
