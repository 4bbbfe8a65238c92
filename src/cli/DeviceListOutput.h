#pragma once

// The found devices as the command line prints them.

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "discovery/ApMessage.h"

class SearchManager;

// A row carries the nine search texts of a record.
using DeviceListRow = AP_SEARCH_DATA;

// Copies the main table's records in MAC order, each under its info lock.
std::vector<DeviceListRow> mainTableRows(SearchManager& manager);

// Device texts come from the network: JSON and CSV escape them, the table
// replaces control characters so that nothing can steer the terminal.
std::string formatDeviceList(const std::vector<DeviceListRow>& rows, OutputFormat format);
