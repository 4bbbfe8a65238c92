/*
 * Describes the device list's columns and picks each cell's text from a device's infoMap. Widths
 * derive from character counts: 8 px per character plus 5. userColumns and firstShowColumns start
 * with "No" at 50 px, while the fixed default set uses "No." at 50 px.
 */
#include "app/DeviceListColumns.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kPixelsPerCharacter = 8;
constexpr int kPadding = 5;

// 8 px per character plus 5; clamped so that an absurdly long label from a
// hand-edited column file cannot overflow.
int widthForCharacters(std::size_t characters) {
  // limit is the largest count whose product with 8, plus 5, still fits in an int. The
  // multiplication below therefore cannot overflow.
  const std::size_t limit = (static_cast<std::size_t>(INT_MAX) - kPadding) / kPixelsPerCharacter;
  return static_cast<int>(std::min(characters, limit)) * kPixelsPerCharacter + kPadding;
}

}  // namespace

std::vector<std::string> DeviceListColumns::defaultLabels() {
  return {"Model name", "IP address", kMacLabel, "Subnet mask", "Firmware version"};
}

std::vector<DeviceListColumn> DeviceListColumns::defaultColumns() {
  return {{"No.", 50},         {"Model name", 100},  {"IP address", 100},
          {kMacLabel, 120},    {"Subnet mask", 100}, {"Firmware version", 120}};
}

std::vector<DeviceListColumn> DeviceListColumns::userColumns(
    const std::vector<std::string>& labels, const std::map<std::string, int>& knownLabels) {
  std::vector<DeviceListColumn> columns;
  columns.reserve(labels.size() + 1);
  columns.push_back({"No", kMinimumUserWidth});
  for (const std::string& label : labels) {
    const auto known = knownLabels.find(label);
    int width = 0;
    if (known != knownLabels.end()) {
      // A negative recorded width counts as 0 and gives 5 px, which is raised to 50. A recorded 20
      // gives 20 * 8 + 5 = 165.
      width = std::max(widthForCharacters(static_cast<std::size_t>(std::max(known->second, 0))),
                       kMinimumUserWidth);
    } else {
      // No minimum here: a label no device has reported yet keeps its own size.
      width = widthForCharacters(label.size());
    }
    columns.push_back({label, width});
  }
  return columns;
}

std::vector<DeviceListColumn> DeviceListColumns::firstShowColumns(
    const std::vector<std::string>& labels) {
  std::vector<DeviceListColumn> columns;
  columns.reserve(labels.size() + 1);
  columns.push_back({"No", kMinimumUserWidth});
  for (const std::string& label : labels) {
    // The width follows the label's byte length: "IP address" (10) gives 85 px, while "MAC" (3)
    // gives 29, raised to 50.
    columns.push_back({label, std::max(widthForCharacters(label.size()), kMinimumUserWidth)});
  }
  return columns;
}

std::string DeviceListColumns::cellValue(const std::string& caption,
                                         const std::map<std::string, std::string>& infoMap) {
  const auto entry = infoMap.find(caption);
  if (entry == infoMap.end()) return {};
  const std::string& value = entry->second;
  if (caption == "SSID") {
    // Either CR or LF ends the first line, so "net1\r\nnet2" shows "net1   *Multiple SSID
    // enabled". A value without a break is shown whole.
    const std::size_t lineBreak = value.find_first_of("\r\n");
    if (lineBreak != std::string::npos) {
      return value.substr(0, lineBreak) + "   *Multiple SSID enabled";
    }
  }
  return value;
}
