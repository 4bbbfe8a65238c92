/*
 * Turns one whole request into a CommandOutcome. respond() first decodes the header and takes the
 * one-request login grant kept in CommandSession. It then dispatches on group and command id to a
 * helper that builds the reply payload. Apart from garbageReply, each reply is built by makeReply,
 * which keeps the request's group and request id and swaps the MAC roles. Changes to the device
 * (locating, values set by SET, a taken DHCP lease) happen here, while rebooting and answering
 * upgrade commands are left to the caller through the outcome's flags. Record lines are collected
 * in the order the device acted.
 */
#include "CommandResponder.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "DefaultPage.h"
#include "DeviceValues.h"
#include "LoginCheck.h"
#include "WireBytes.h"

namespace {

// These are header offsets of the two MACs: makeReply writes the device's own MAC at 20 and the
// requester's MAC at 26.
constexpr std::size_t senderMacOffset = 20;
constexpr std::size_t receiverMacOffset = 26;
// These are the two values of the one-byte LOGIN reply payload.
constexpr std::uint8_t loginAccepted = 0;
constexpr std::uint8_t loginRefused = 1;
// A LOCATE body whose first byte equals this starts locating; any other first byte stops it.
constexpr std::uint8_t locateStart = 0;

// The reply to `request` with `payload`; empty when the payload is too large
// for the header's length fields.
ApMessage makeReply(const AP_MSG_HEADER& request, const SimDevice& device,
                    std::span<const std::uint8_t> payload, std::uint16_t itemCount = 1) {
  ApMessage reply;
  buildHeader(reply, ApOperation::reply, request.group,
              static_cast<std::uint16_t>(request.commandId + 1), payload.size());
  // An empty message means buildHeader refused the payload size, and it is passed on as it is. The
  // std::copy calls below write in place, so they rely on the message otherwise being sized for
  // header plus payload.
  if (reply.empty()) return reply;
  writeRequestId(reply, request.requestId);
  // The item count comes from the caller, so QUERY and SET replies report how many items were
  // actually answered, not how many the request claimed.
  writeItemCount(reply, itemCount);
  std::copy(device.macAddr.begin(), device.macAddr.end(), reply.begin() + senderMacOffset);
  std::copy(request.senderMac.begin(), request.senderMac.end(), reply.begin() + receiverMacOffset);
  std::copy(payload.begin(), payload.end(), reply.begin() + AP_HEADER_SIZE);
  return reply;
}

// An oversized reply becomes no reply at all, instead of an empty message on the wire.
std::optional<ApMessage> nonEmpty(ApMessage message) {
  if (message.empty()) return std::nullopt;
  return message;
}

// One text of a request item: a u16 length and that many bytes, length 0
// being the empty text. False, consuming nothing, when they are not all there.
bool readItemText(std::span<const std::uint8_t> payload, std::size_t& position, std::string& text) {
  // The checks use remaining bytes rather than adding to `position`, which never passes the
  // payload's end because it only advances over checked bytes. Example: a length of 3 needs 5
  // bytes from `position`; with only 4 left, the text is cut and `position` stays.
  if (payload.size() - position < 2) return false;
  const std::size_t length = wire::readU16(payload, position);
  if (payload.size() - position - 2 < length) return false;
  const auto* start = payload.data() + position + 2;
  text.assign(start, start + length);
  position += 2 + length;
  return true;
}

// QUERY and SET replies: per item section, key, value and error text, each
// length-prefixed, an absent text being length 0.
void appendReplyItem(ApMessage& payload, const std::string& section, const std::string& key,
                     const std::string& value, const std::string& error) {
  appendLengthPrefixedText(payload, section);
  appendLengthPrefixedText(payload, key);
  appendLengthPrefixedText(payload, value);
  appendLengthPrefixedText(payload, error);
}

std::optional<ApMessage> answerQuery(const AP_MSG_HEADER& request, const SimDevice& device,
                                     std::span<const std::uint8_t> body) {
  ApMessage payload;
  std::uint16_t answered = 0;
  std::size_t position = 0;
  std::string section;
  std::string key;
  // A cut item ends the list; the items before it are answered.
  for (; answered < request.itemCount; ++answered) {
    // Example: itemCount 3 with two whole items and part of a third leaves `answered` at 2, and
    // the reply's item count says 2. Bytes after the last whole item are ignored.
    if (!readItemText(body, position, section) || !readItemText(body, position, key)) break;
    // Values are keyed by "section|key". An unknown key still gets a reply item, with an empty
    // value and the unknownKey error text.
    const auto found = device.values.find(section + "|" + key);
    if (found != device.values.end()) {
      appendReplyItem(payload, section, key, found->second, {});
    } else {
      appendReplyItem(payload, section, key, {}, DeviceValueError::unknownKey);
    }
  }
  return nonEmpty(makeReply(request, device, payload, answered));
}

// A text for a record line: control characters would split or forge lines.
std::string recordText(std::string text) {
  // Bytes 0x00 to 0x1F and 0x7F become '?', so "a\nb" becomes "a?b". Bytes from 0x80 up pass
  // unchanged.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// Names exactly the commands that needsLogin covers, which are the only ones it is called for. Any
// other pair is described by its numbers.
std::string commandName(std::uint16_t group, std::uint16_t commandId) {
  if (group == ApGroup::query && commandId == ApCommand::query) return "QUERY";
  if (group == ApGroup::query && commandId == ApCommand::locate) return "LOCATE";
  if (group == ApGroup::set && commandId == ApCommand::set) return "SET";
  if (group == ApGroup::reboot && commandId == ApCommand::reboot) return "REBOOT";
  if (group == ApGroup::set && commandId == ApCommand::upgradeRequest) return "UPGRADE_REQUEST";
  if (group == ApGroup::set && commandId == ApCommand::sizeQuery) return "SIZE_QUERY";
  if (group == ApGroup::set && commandId == ApCommand::startUpgrade) return "START_UPGRADE";
  if (group == ApGroup::set && commandId == ApCommand::progressQuery) return "PROGRESS_QUERY";
  return "command " + std::to_string(commandId) + " of group " + std::to_string(group);
}

std::optional<ApMessage> answerSet(const AP_MSG_HEADER& request, SimDevice& device,
                                   std::span<const std::uint8_t> body, CommandOutcome& outcome) {
  // Takes the five search-reply fields before the items and compares them after the items and
  // takeLease. A change from either one sets searchDataChanged.
  const auto searchFields = [&device] {
    return std::make_tuple(device.deviceIp, device.netMask, device.gateway, device.dns1, device.dns2);
  };
  const auto before = searchFields();
  ApMessage payload;
  std::uint16_t answered = 0;
  std::size_t position = 0;
  std::string section;
  std::string key;
  std::string value;
  // The record starts as "SET" even when no item is whole, so each SET request leaves exactly one
  // SET line.
  std::string record = "SET";
  for (; answered < request.itemCount; ++answered) {
    if (!readItemText(body, position, section) || !readItemText(body, position, key) ||
        !readItemText(body, position, value)) {
      break;
    }
    // Each item is recorded before it is applied, so refused values appear in the record too.
    record += " " + recordText(section + "|" + key + "=" + value);
    // apply returns an error text when it refuses a value. The reply then carries an empty value
    // with that error; otherwise it echoes the value.
    if (const auto error = DeviceValues::apply(device, section + "|" + key, value)) {
      appendReplyItem(payload, section, key, {}, *error);
    } else {
      appendReplyItem(payload, section, key, value, {});
    }
  }
  outcome.records.push_back(record);
  // When takeLease reports true, the device's resulting deviceIp is recorded as a second line
  // after the SET line.
  if (DeviceValues::takeLease(device)) outcome.records.push_back("DHCP lease " + device.deviceIp);
  outcome.searchDataChanged = searchFields() != before;
  return nonEmpty(makeReply(request, device, payload, answered));
}

std::optional<ApMessage> answerDynaInfo(const AP_MSG_HEADER& request, const SimDevice& device) {
  // A page from the description wins. Otherwise the default page is rebuilt on every request from
  // the current values, so it shows earlier SETs.
  const ApMessage payload = encodeDynaInfoPayload(device.page ? *device.page : buildDefaultPage(device));
  return nonEmpty(makeReply(request, device, payload));
}

bool isUpgradeCommand(std::uint16_t group, std::uint16_t commandId) {
  return group == ApGroup::set &&
         (commandId == ApCommand::upgradeRequest || commandId == ApCommand::sizeQuery ||
          commandId == ApCommand::startUpgrade || commandId == ApCommand::progressQuery);
}

// HELLO, LOGIN, DYNA_INFO and any unrecognised command need no login. Unrecognised commands
// therefore reach respond()'s unknown branch instead of being refused.
bool needsLogin(std::uint16_t group, std::uint16_t commandId) {
  return isUpgradeCommand(group, commandId) ||
         (group == ApGroup::query && (commandId == ApCommand::query || commandId == ApCommand::locate)) ||
         (group == ApGroup::set && commandId == ApCommand::set) ||
         (group == ApGroup::reboot && commandId == ApCommand::reboot);
}

}  // namespace

CommandResponder::CommandResponder(ChallengeSource nextChallenge)
    : nextChallenge_(std::move(nextChallenge)) {}

// This is makeReply with one item; an empty message means the payload was too large.
ApMessage CommandResponder::replyTo(const AP_MSG_HEADER& request, const SimDevice& device,
                                    std::span<const std::uint8_t> payload) {
  return makeReply(request, device, payload);
}

ApMessage CommandResponder::garbageReply() {
  // Read as a header, bytes 4..7 give a body length no message has.
  const std::string pattern = "ZIV-SIM GARBAGE ";
  ApMessage bytes;
  // Four copies of the 16-byte pattern make the 64 bytes.
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  return bytes;
}

CommandOutcome CommandResponder::respond(SimDevice& device, CommandSession& session,
                                         std::span<const std::uint8_t> message) {
  CommandOutcome outcome;
  AP_MSG_HEADER request;
  // A silent device and a message whose header does not decode both give an empty outcome: no
  // reply, no record and no flag.
  if (device.behaviour.noAnswer || !decodeHeader(message, request)) return outcome;
  const auto body = message.subspan(AP_HEADER_SIZE);
  // The grant is taken and cleared on every decoded request, whatever its command, so a HELLO or
  // DYNA_INFO sent right after LOGIN also uses it up.
  const bool granted = std::exchange(session.loginGranted, false);

  // A refused request gets a record line but no reply.
  if (needsLogin(request.group, request.commandId) && !granted) {
    outcome.refused = true;
    outcome.records.push_back(commandName(request.group, request.commandId) + " without login");
    return outcome;
  }
  if (request.group == ApGroup::login && request.commandId == ApCommand::hello) {
    outcome.records.push_back("HELLO");
    // A new HELLO replaces any unused challenge, so only the latest one can be answered.
    const std::uint32_t challenge = nextChallenge_();
    session.challenge = challenge;
    ApMessage payload;
    wire::appendU32(payload, challenge);
    outcome.reply = makeReply(request, device, payload);
  } else if (request.group == ApGroup::login && request.commandId == ApCommand::login) {
    // A challenge answers one login only.
    const auto challenge = std::exchange(session.challenge, std::nullopt);
    // With no HELLO since the last LOGIN there is no challenge, and the login fails. refuseLogin
    // refuses even a correct answer.
    const bool accepted = challenge && !device.behaviour.refuseLogin &&
                          LoginCheck::accepts(body, device.password, *challenge);
    // Only an accepted LOGIN sets the grant, and the next request consumes it.
    session.loginGranted = accepted;
    outcome.records.push_back(accepted ? "LOGIN accepted" : "LOGIN refused");
    const std::uint8_t result = accepted ? loginAccepted : loginRefused;
    outcome.reply = makeReply(request, device, std::span(&result, 1));
  } else if (request.group == ApGroup::query && request.commandId == ApCommand::query) {
    outcome.records.push_back("QUERY");
    outcome.reply = answerQuery(request, device, body);
  } else if (request.group == ApGroup::query && request.commandId == ApCommand::dynaInfo) {
    outcome.records.push_back("DYNA_INFO");
    outcome.reply = answerDynaInfo(request, device);
  } else if (request.group == ApGroup::set && request.commandId == ApCommand::set) {
    outcome.reply = answerSet(request, device, body, outcome);
  } else if (request.group == ApGroup::query && request.commandId == ApCommand::locate) {
    // An empty body leaves the state unchanged and just records it.
    if (!body.empty()) device.locating = body[0] == locateStart;
    outcome.records.push_back(device.locating ? "LOCATE start" : "LOCATE stop");
    outcome.reply = makeReply(request, device, {});
  } else if (isUpgradeCommand(request.group, request.commandId)) {
    // Upgrade commands get neither a reply nor a record here; the caller answers them.
    outcome.firmware = true;
  } else if (request.group == ApGroup::reboot && request.commandId == ApCommand::reboot) {
    // REBOOT stops locating and gets no reply; the caller acts on the reboot flag.
    device.locating = false;
    outcome.records.push_back("REBOOT");
    outcome.reboot = true;
  } else {
    // An unknown command leaves no record and no reply.
    outcome.unknown = true;
  }
  // Garbage replaces only replies that exist. Refused, unknown, upgrade and reboot requests stay
  // silent, and so does an oversized reply.
  if (outcome.reply && device.behaviour.garbage) outcome.reply = garbageReply();
  return outcome;
}
