#pragma once

// The found devices as the command line prints them.

#include <string>
#include <vector>

#include "cli/CliOptions.h"

class SearchManager;

struct DeviceListRow {
  std::string modelName;
  std::string deviceIp;
  std::string macAddr;
  std::string netMask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::string utilityIp;
  std::string firmwareVersion;
};

// Copies the main table's records in MAC order, each under its info lock.
std::vector<DeviceListRow> mainTableRows(SearchManager& manager);

// Device texts come from the network: JSON and CSV escape them, the table
// replaces control characters so that nothing can steer the terminal.
std::string formatDeviceList(const std::vector<DeviceListRow>& rows, OutputFormat format);
