#pragma once

// The devices one simulator process emulates: loaded from a JSON description
// or generated from a count and a network. Every device is checked on the way
// in, so the responder can trust each field to fit its reply field.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SimDevice.h"

// Limits of the behaviour settings, for descriptions and the command line.
inline constexpr std::int64_t maxReplyDelayMs = 600000;
inline constexpr std::int64_t maxFillerBytes = std::int64_t{4} << 30;
inline constexpr std::int64_t maxRebootSeconds = 3600;

// Inputs of DeviceSet::generate.
struct DeviceGenerateOptions {
  std::size_t count = 0;
  std::string network;       // "198.18.1.0/24"
  std::string firstAddress;  // empty: the network's first host
  std::string modelName = "ZIV-AP1000";
  std::string firmwareVersion = "1.0.0 Build 26010100";
  std::size_t broadcastEvery = 0;  // every K-th device replies by broadcast; 0: none

  // Command channel: every K-th device (1: all, 0: none) gets the behaviour.
  std::string password = deviceFactoryPassword;
  std::size_t refuseLoginEvery = 0;
  std::size_t noAnswerEvery = 0;
  std::size_t splitRepliesEvery = 0;
  std::size_t garbageEvery = 0;
  std::chrono::milliseconds replyDelay{0};
  std::size_t replyDelayEvery = 1;
  std::chrono::seconds rebootTime = defaultRebootTime;
};

class DeviceSet {
 public:
  // {"devices":[{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.10",...}]}.
  // Required: macAddr, deviceIp. Optional, with defaults: netMask
  // "255.255.255.0", gateway/dns1/dns2 "0.0.0.0", modelName and
  // firmwareVersion as DeviceGenerateOptions, replyMode "unicast" (or
  // "broadcast"). Command channel: password (deviceFactoryPassword),
  // refuseLogin, noAnswer, splitReplies, garbage (false), replyDelayMs (0),
  // rebootSeconds (3), values {"section|key": "value"} besides the standard
  // ones (DeviceValues; the MAC and network keys come from the fields above),
  // page (PageJson; none: the default page), dhcpLease {"deviceIp",
  // "netMask", "gateway", "dns1", "dns2"} (none: enabling DHCP keeps the
  // addresses), firmware (see readFirmware: the upgrade's result code and
  // its faults). Unknown keys are ignored so that
  // descriptions can carry fields that later simulator features read.
  // Replaces the set; on failure the set is left empty and error() names the
  // device and field.
  bool loadJsonText(std::string_view text);
  bool loadJsonFile(const std::string& path);

  // Device i (0-based) gets MAC 00-1C-5A followed by i + 1 in three bytes and
  // the (i + 1)-th address from firstAddress on; mask from the prefix,
  // gateway and dns1 the network's first host, dns2 "0.0.0.0"; the standard
  // values and the default page. Device number i + 1 has a behaviour when it
  // is a multiple of that behaviour's "every".
  bool generate(const DeviceGenerateOptions& options);

  const std::vector<SimDevice>& devices() const { return devices_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string reason);

  std::vector<SimDevice> devices_;
  std::string error_;
};
