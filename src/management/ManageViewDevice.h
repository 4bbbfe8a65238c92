#pragma once

// What the console's device list shows of one managed device, filled from
// the update pass's snapshot.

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
