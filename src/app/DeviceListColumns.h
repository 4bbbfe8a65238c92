#pragma once

// The columns of the main device list: the default set, the user's set built
// from the chosen information labels, and what a cell of a column shows.

#include <map>
#include <string>
#include <vector>

struct DeviceListColumn {
  std::string caption;
  int width = 0;  // pixels

  bool operator==(const DeviceListColumn&) const = default;
};

class DeviceListColumns {
 public:
  // The labels of the default columns after the number column, in order.
  static std::vector<std::string> defaultLabels();

  // "No." 50, "Model name" 100, "IP address" 100, "Device MAC address" 120,
  // "Subnet mask" 100, "Firmware version" 120.
  static std::vector<DeviceListColumn> defaultColumns();

  // A rebuild with the user's columns: "No", then one column per label. A
  // label in `knownLabels` is 8 px per character of its recorded width plus 5,
  // at least 50; any other label 8 px per character of the label plus 5.
  static std::vector<DeviceListColumn> userColumns(const std::vector<std::string>& labels,
                                                   const std::map<std::string, int>& knownLabels);

  // The column set applied when the main window is first shown, before any
  // device has been queried: "No", then per label 8 px per character of the
  // label plus 5, at least 50.
  static std::vector<DeviceListColumn> firstShowColumns(const std::vector<std::string>& labels);

  // The infoMap value whose label equals the caption, "" when there is none.
  // Under "SSID" a value with a line break shows its first line followed by
  // "   *Multiple SSID enabled".
  static std::string cellValue(const std::string& caption,
                               const std::map<std::string, std::string>& infoMap);

  static constexpr int kMinimumUserWidth = 50;
  // The label (and caption) under which a device gives its MAC address.
  static constexpr const char* kMacLabel = "Device MAC address";
};
