#pragma once

// Search replies and headers as the receiving thread hands them over, for the
// tests of the device record, the search engine and the UDP threads.

#include <cstdint>
#include <string>

#include "protocol/ApMessage.h"

namespace device_replies {

inline AP_SEARCH_DATA reply(const std::string& mac, const std::string& ip,
                            const std::string& utilityIp = "198.18.0.1") {
  AP_SEARCH_DATA data;
  data.modelName = "ZIV-AP-5200";
  data.deviceIp = ip;
  data.macAddr = mac;
  data.netMask = "255.255.255.0";
  data.gateway = "198.18.0.254";
  data.dns1 = "198.18.0.53";
  data.dns2 = "198.18.1.53";
  data.utilityIp = utilityIp;
  data.firmwareVersion = "1.4.2 Build 13100817";
  return data;
}

// `adapter` is the last byte of the local adapter's MAC (receiverMac).
inline AP_MSG_HEADER header(std::uint8_t device, std::uint8_t adapter) {
  AP_MSG_HEADER h;
  h.operation = ApOperation::reply;
  h.commandId = ApCommand::searchReply;
  h.senderMac = {0x00, 0x90, 0xE8, 0x00, 0x00, device};
  h.receiverMac = {0x02, 0x00, 0x00, 0x00, 0x00, adapter};
  return h;
}

}  // namespace device_replies
