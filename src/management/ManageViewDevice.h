#pragma once

// What the console's device list shows of one managed device, copied from
// its record by the update pass.

#include <cstdint>
#include <string>

struct ManageViewDevice {
  std::string modelText;
  std::string deviceName;
  std::string ipText;
  std::string macText;
  std::string signalText;
  std::string signalDbmText;
  std::string txRateText;
  std::string statusText;
  int groupId = -1;  // -1 until the first pass fills it
};

// The status word of a record's linkResult: "Initial", "Active",
// "Unreachable" (2 and 3), otherwise empty.
std::string deviceStatusText(std::uint8_t linkResult);
