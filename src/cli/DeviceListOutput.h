#pragma once

// The found devices as the command line prints them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "protocol/ApMessage.h"

class DeviceRegistry;

// A row carries the nine search texts of a record and, after a login pass,
// its login state and displayed information.
struct CliDeviceRow {
  AP_SEARCH_DATA search;
  std::optional<int> loginState;  // set when the devices were logged in to
  std::map<std::string, std::string> infoMap;
  // The local adapters the device answered through ("name address").
  std::vector<std::string> adapters;
};

// Copies the main table's records in MAC order, each under its info lock;
// `withLogin` adds the login state and infoMap.
std::vector<CliDeviceRow> mainTableRows(DeviceRegistry& manager, bool withLogin);

// Device texts come from the network: JSON and CSV escape them, the table
// replaces control characters so that nothing can steer the terminal.
std::string formatDeviceList(const std::vector<CliDeviceRow>& rows, OutputFormat format);
