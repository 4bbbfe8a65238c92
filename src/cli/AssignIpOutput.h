#pragma once

// What `ziv-cli assign-ip` prints: one row per device, as a table, JSON or
// CSV (--format). An assignment gives MAC, old address, new address, OK or
// Fail and what happened; an address plan gives, per device, what it has,
// what the plan wants and what would change.

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "operations/AssignmentRun.h"

struct AssignIpResult {
  std::string macAddr;
  std::string oldIp;
  std::string newIp;  // "DHCP" when the device takes its address from DHCP
  bool ok = false;
  std::string detail;
};

struct PlanReportRow {
  std::string macAddr;
  std::string live;     // what the device has, or empty when it was not found
  std::string planned;  // empty for a device the plan does not name
  std::string changes;  // "ip,dns2", "none", "missing", "not in plan", ...
  std::string result;   // "OK", "Fail", or "-" when nothing was sent
  std::string detail;
};

std::string formatAssignIpResults(const std::vector<AssignIpResult>& rows, OutputFormat format);
std::string formatPlanReport(const std::vector<PlanReportRow>& rows, OutputFormat format);

// What happened to one device's request, in words.
std::string assignOutcomeDetail(AssignOutcome outcome);
