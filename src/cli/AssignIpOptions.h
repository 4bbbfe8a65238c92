#pragma once

// The command line of `ziv-cli assign-ip`: the devices (as for every device
// command), then one of the ways to give them addresses:
//   --mac M --ip A [--mask M] [--gateway G] [--dns1 D] [--dns2 D]
//   (--mac M... | --all) --start A [--mask M] [--gateway G] [--dns1 D] [--dns2 D]
//   (--mac M... | --all) --dhcp
//   --plan FILE.csv [--dry-run]
// Since --ip names the new address, a search of one address is
// --search-ip A; --range A-B searches a range as for the other commands.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

struct AssignIpOptions {
  DeviceCommandOptions device;  // the search, the choice of devices, output and passwords
  std::optional<std::string> ip;     // one device, static
  std::optional<std::string> start;  // sequential numbering from here
  bool dhcp = false;
  // Given: written over what the devices have now (an empty value clears).
  std::optional<std::string> mask;
  std::optional<std::string> gateway;
  std::optional<std::string> dns1;
  std::optional<std::string> dns2;
  std::optional<std::filesystem::path> plan;
  bool dryRun = false;
};

// The options after "assign-ip"; the error text, empty when they are valid.
// Addresses are checked as the IP dialogs check them; with --start and
// --mac the numbering is checked against the number of devices.
std::string parseAssignIpOptions(const std::vector<std::string>& args, AssignIpOptions& options);

// The part of the help that describes assign-ip.
std::string assignIpUsageText();
