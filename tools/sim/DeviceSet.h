#pragma once

// The devices one simulator process emulates: loaded from a JSON description
// or generated from a count and a network. Every device is checked on the way
// in, so the responder can trust each field to fit its reply field.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "SimDevice.h"

// Inputs of DeviceSet::generate.
struct DeviceGenerateOptions {
  std::size_t count = 0;
  std::string network;       // "198.18.1.0/24"
  std::string firstAddress;  // empty: the network's first host
  std::string modelName = "ZIV-AP1000";
  std::string firmwareVersion = "1.0.0 Build 26010100";
  std::size_t broadcastEvery = 0;  // every K-th device replies by broadcast; 0: none
};

class DeviceSet {
 public:
  // {"devices":[{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.10",...}]}.
  // Required: macAddr, deviceIp. Optional, with defaults: netMask
  // "255.255.255.0", gateway/dns1/dns2 "0.0.0.0", modelName and
  // firmwareVersion as DeviceGenerateOptions, replyMode "unicast" (or
  // "broadcast"). Unknown keys are ignored so that descriptions can carry
  // fields that later simulator features read. Replaces the set; on failure
  // the set is left empty and error() names the device and field.
  bool loadJsonText(std::string_view text);
  bool loadJsonFile(const std::string& path);

  // Device i (0-based) gets MAC 00-1C-5A followed by i + 1 in three bytes and
  // the (i + 1)-th address from firstAddress on; mask from the prefix,
  // gateway and dns1 the network's first host, dns2 "0.0.0.0".
  bool generate(const DeviceGenerateOptions& options);

  const std::vector<SimDevice>& devices() const { return devices_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string reason);

  std::vector<SimDevice> devices_;
  std::string error_;
};
