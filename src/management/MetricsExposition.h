#pragma once

// The management service's state as a monitoring system scrapes it: the
// text exposition format (one "# HELP" and "# TYPE" line per family, then
// one sample line per series).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "management/ManagementSnapshot.h"

struct ManagementServiceCounters {
  std::uint64_t pollingCycles = 0;
  std::uint64_t rangePasses = 0;
  // None where the service does not count them: the family is left out
  // rather than shown as a 0 that means nothing.
  std::optional<std::uint64_t> devicesFound;
  std::optional<std::uint64_t> statusLogWriteFailures;
  // Gauges of the polling thread, so that an alert can tell a stalled
  // polling from a long period: the seconds it leaves between cycle starts,
  // and the Unix time the last whole cycle ended. None without a thread or
  // before it has them.
  std::optional<double> pollingGapSeconds;
  std::optional<double> lastPollingCycleEndSeconds;
};

// The page of the devices of one update pass and the service's counters,
// written over `page`: a page of 10,000 devices is megabytes, and memory
// an earlier page leaves in `page` spares faulting them in afresh.
void writeMetricsExposition(const std::vector<ManagedDeviceState>& devices, const ManagementServiceCounters& counters,
                            std::string& page);
std::string metricsExposition(const std::vector<ManagedDeviceState>& devices,
                              const ManagementServiceCounters& counters);
