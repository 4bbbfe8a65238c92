#pragma once

// The results of a device command as the command line prints them: one row
// per chosen device, OK or Fail with what happened.

#include <string>
#include <vector>

#include "cli/CliOptions.h"

class ZIVDevice;

struct CliDeviceResult {
  std::string macAddr;
  std::string deviceIp;
  std::string modelName;
  bool ok = false;
  std::string detail;  // what happened, or why it failed
};

// The row of `record` (its texts read under its info lock), not yet done.
CliDeviceResult resultRowOf(const ZIVDevice& record);

// table: aligned columns; json: an array of objects macAddr, deviceIp,
// modelName, result ("OK" or "Fail"), detail; csv: a header line and one
// line per device, in the same order.
std::string formatDeviceResults(const std::vector<CliDeviceResult>& rows, OutputFormat format);

// The exit status of a device command: 0 when there were devices and every
// one succeeded, else 1.
int exitStatusOf(const std::vector<CliDeviceResult>& rows);
