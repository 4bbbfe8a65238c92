#pragma once

// The requests the programs send to their privileged helper (ziv-netadmin)
// and its replies: one datagram each over a socket pair, a line of text
// whose first word names the protocol version. The helper trusts none of
// it: every request is parsed strictly and checked again on its side.
//
//   ZIVNA/1 hello                                   -> ok <entries of an earlier run removed>
//   ZIVNA/1 allow [<network> ...]                   -> ok 0   (public networks entries may reach)
//   ZIVNA/1 log-port <interface index>              -> ok 0, with the socket (SCM_RIGHTS)
//   ZIVNA/1 route <address> <interface index>       -> ok 1 (created) | ok 0 (replaced)
//   ZIVNA/1 neighbour <address> <interface index> <MAC text>  -> ok 0
//   ZIVNA/1 remove <address>                        -> ok <entries removed>
//   ZIVNA/1 remove-all                              -> ok <entries removed>
// Any request may instead be answered
//   ZIVNA/1 refused <reason name>   the rule does not allow the entry
//   ZIVNA/1 failed <errno>          the system refused (EPERM: no capability)
//   ZIVNA/1 bad-request             not a request of this version

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostEntryRule.h"
#include "platform/MacAddress.h"

namespace platform::netadmin {

inline constexpr std::string_view kVersion = "ZIVNA/1";
// Longer datagrams are no request: the longest real one is an allow list.
inline constexpr std::size_t kMaxMessage = 2048;
inline constexpr std::size_t kMaxAllowedNetworks = 64;
// The one port a log-port request opens: devices send their log datagrams
// to it.
inline constexpr std::uint16_t kLogPort = 515;

enum class Verb { hello, allow, logPort, route, neighbour, remove, removeAll };

struct Request {
  Verb verb = Verb::hello;
  std::uint32_t address = 0;
  unsigned interfaceIndex = 0;
  MacAddress hardwareAddress{};
  std::vector<Ipv4Network> allowed;
  bool operator==(const Request&) const = default;
};

inline Request makeRequest(Verb verb) {
  Request request;
  request.verb = verb;
  return request;
}

enum class Outcome { ok, refused, failed, badRequest };

struct Reply {
  Outcome outcome = Outcome::badRequest;
  std::uint64_t count = 0;  // ok: see above
  HostEntryRefusal refusal = HostEntryRefusal::none;
  int errorCode = 0;
  explicit operator bool() const { return outcome == Outcome::ok; }
  bool operator==(const Reply&) const = default;
};

std::string formatRequest(const Request& request);
std::optional<Request> parseRequest(std::string_view text);
std::string formatReply(const Reply& reply);
std::optional<Reply> parseReply(std::string_view text);

inline Reply okReply(std::uint64_t count = 0) { return {Outcome::ok, count, HostEntryRefusal::none, 0}; }
inline Reply refusedReply(HostEntryRefusal why) { return {Outcome::refused, 0, why, 0}; }
inline Reply failedReply(int errorCode) { return {Outcome::failed, 0, HostEntryRefusal::none, errorCode}; }

}  // namespace platform::netadmin
