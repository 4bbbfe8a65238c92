#pragma once

// The management service's state as a monitoring system scrapes it: the
// text exposition format (one "# HELP" and "# TYPE" line per family, then
// one sample line per series).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ManagedDeviceMetrics {
  std::string macAddr;
  std::string deviceIp;
  std::string modelName;
  std::string groupName;
  std::string firmwareVersion;
  std::string status;              // "Initial", "Active", "Unreachable"
  std::string signalDbmText;       // as the device reports it, e.g. "-52"
  std::string transmissionRateText;  // e.g. "54 Mbps"
};

struct ManagementServiceCounters {
  std::uint64_t pollingCycles = 0;
  std::uint64_t rangePasses = 0;
  // None where the service does not count them: the family is left out
  // rather than shown as a 0 that means nothing.
  std::optional<std::uint64_t> devicesFound;
  std::optional<std::uint64_t> statusLogWriteFailures;
};

std::string metricsExposition(const std::vector<ManagedDeviceMetrics>& devices,
                              const ManagementServiceCounters& counters);

// The number a device text starts with ("-52 dBm" gives -52); none when it
// does not start with one.
std::optional<double> leadingNumber(const std::string& text);
