#pragma once

// What a device answers on its command channel, one complete request at a
// time. Pure: no sockets and no clock, so every reply can be checked byte by
// byte; the channel server adds the transport (delays, split writes, reboot).
//
// Login rule: QUERY, SET, LOCATE, REBOOT and the upgrade commands run only right after a LOGIN that
// this connection's last HELLO challenge accepted; one login covers one
// request. A request without it is dropped unanswered (the utility's channel
// then releases itself after its protocol time-out). DYNA_INFO needs no login.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "protocol/ApMessage.h"

// The login state of one connection.
struct CommandSession {
  std::optional<std::uint32_t> challenge;  // of the last HELLO, until a LOGIN uses it
  bool loginGranted = false;               // the previous request was an accepted LOGIN
};

struct CommandOutcome {
  std::optional<ApMessage> reply;
  bool refused = false;            // needed a login it did not have; not answered
  bool unknown = false;            // a command the device does not serve; not answered
  bool reboot = false;             // REBOOT accepted: close the connections, go silent
  bool searchDataChanged = false;  // a SET changed a field of the search reply
  bool firmware = false;           // an upgrade command: FirmwareDataServer answers it
  // What the device did, one line each, for the command record: "HELLO",
  // "LOGIN accepted" or "LOGIN refused", "QUERY", "DYNA_INFO",
  // "SET key=value ...", "DHCP lease ADDRESS", "LOCATE start" or
  // "LOCATE stop", "REBOOT", or the command's name and "without login".
  std::vector<std::string> records;
};

class CommandResponder {
 public:
  using ChallengeSource = std::function<std::uint32_t()>;

  explicit CommandResponder(ChallengeSource nextChallenge);

  // `message` is one whole request, header and payload, as RequestFramer cuts
  // them. Replies copy the request id, carry the request's id + 1 in the same
  // group, operation 3, the device's MAC as sender and the requester's as
  // receiver. A device with `noAnswer` ignores everything; one with `garbage`
  // answers with garbageReply() wherever it would answer.
  CommandOutcome respond(SimDevice& device, CommandSession& session,
                         std::span<const std::uint8_t> message);

  // 64 bytes that no acceptance check takes for a message.
  static ApMessage garbageReply();
  // The reply to `request` carrying `payload`; empty when it is too large.
  static ApMessage replyTo(const AP_MSG_HEADER& request, const SimDevice& device,
                           std::span<const std::uint8_t> payload);

 private:
  ChallengeSource nextChallenge_;
};
