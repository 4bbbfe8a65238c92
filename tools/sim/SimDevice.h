#pragma once

// One emulated device: what it reports in its search reply, how it sends that
// reply, and what its command channel knows and does. The simulator's loop
// changes the live parts (values, locate state) as commands arrive.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "SimPage.h"
#include "platform/MacAddress.h"

// The password a device has from the factory.
inline constexpr char deviceFactoryPassword[] = "kelp";
// The only user name a device accepts at login.
inline constexpr char deviceLoginUserName[] = "admin";
inline constexpr std::chrono::seconds defaultRebootTime{3};

enum class ReplyMode {
  unicast,    // to the requester's source address
  broadcast,  // to 255.255.255.255, as devices without a usable route do
};

// Faults of the command channel, for the utility's failure paths.
struct ChannelBehaviour {
  bool refuseLogin = false;                // every login is refused, whatever the digest
  bool noAnswer = false;                   // accepts connections, reads, never answers
  std::chrono::milliseconds replyDelay{0};  // every reply leaves this much later
  bool splitReplies = false;               // every reply in two segments with a pause between
  bool garbage = false;                    // answers with bytes that are no valid message
};

// Faults of the web server on port 80, for the configuration transfer.
struct WebBehaviour {
  bool refuseLogin = false;                 // every login goes back to the login page
  bool shortNonce = false;                  // the nonce has 9 characters instead of 16
  std::chrono::milliseconds replyDelay{0};  // every answer leaves this much later
  bool noAnswer = false;                    // reads requests, never answers
  // A hostile server's config.ini: this many bytes more than the file, sent
  // as fast as they are taken; with configLengthHidden no Content-Length,
  // so the body runs until the connection closes.
  std::uint64_t configFillerBytes = 0;
  bool configLengthHidden = false;
  bool configTrickle = false;  // config.ini at 2 bytes a second
};

// The firmware upgrade as the device plays it, and its faults.
struct FirmwareBehaviour {
  bool refuseRequest = false;    // UPGRADE_REQUEST answered with a refusal
  bool refuseData = false;       // the granted data port refuses the connection
  std::int64_t dropDataAfter = -1;  // close the data connection after this many bytes; -1: never
  std::uint32_t dropDataTimes = 0;  // only the first this many connections are dropped; 0: every one
  bool slowRead = false;         // reads the data connection slowly, so sends come back partial
  bool silentSizeQuery = false;  // SIZE_QUERY is never answered
  std::uint16_t resultCode = 0;  // the START_UPGRADE answer
  std::chrono::milliseconds writeTime{1000};  // writing the image: START_UPGRADE answers after it
  std::string newFirmwareVersion = "2.0.0 Build 26020100";  // reported after the reboot that follows a success
};

// The addresses a DHCP server would give the device: it takes them when a
// SET leaves DHCP enabled.
struct DhcpLease {
  std::string deviceIp;
  std::string netMask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
};

struct SimDevice {
  platform::MacAddress macAddr{};
  // The search reply's fields. deviceIp is also the address the device is
  // served on; the network fields are mirrored in `values` (DeviceValues).
  std::string deviceIp;
  std::string netMask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::string modelName;
  std::string firmwareVersion;
  ReplyMode replyMode = ReplyMode::unicast;

  // Command channel.
  std::string password = deviceFactoryPassword;
  ChannelBehaviour behaviour;
  std::chrono::seconds rebootTime = defaultRebootTime;  // silent this long after REBOOT
  // Key name ("section|key") -> value, as QUERY reads and SET writes them.
  std::map<std::string, std::string> values;
  // The dynamic information page; none: DefaultPage builds one from the values.
  std::optional<SimPage> page;
  bool locating = false;  // LOCATE started and not stopped
  std::optional<DhcpLease> dhcpLease;  // none: enabling DHCP keeps the addresses

  // Web server.
  WebBehaviour web;
  std::string configFile;  // config.ini as the device hands it out; empty: one made from the MAC

  // Firmware upgrade.
  FirmwareBehaviour firmware;
};
