#pragma once

// One emulated device: what it reports in its search reply and how it sends
// that reply. Later features (command channel, web server) add their fields here.

#include <string>

#include "platform/MacAddress.h"

enum class ReplyMode {
  unicast,    // to the requester's source address
  broadcast,  // to 255.255.255.255, as devices without a usable route do
};

struct SimDevice {
  platform::MacAddress macAddr{};
  std::string deviceIp;  // dotted, canonical; also the source address of its replies
  std::string netMask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::string modelName;
  std::string firmwareVersion;
  ReplyMode replyMode = ReplyMode::unicast;
};
