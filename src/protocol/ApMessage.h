#pragma once

// The device protocol's 46-byte message header, the search datagrams and one
// builder per command. Pure functions over byte buffers: no sockets, no state,
// safe to call from any thread. Every integer travels big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/MacAddress.h"

using platform::MacAddress;

using ApMessage = std::vector<std::uint8_t>;

constexpr std::size_t AP_HEADER_SIZE = 46;
constexpr std::size_t AP_SEARCH_REQUEST_SIZE = 68;
constexpr std::size_t AP_SEARCH_DATA_SIZE = 172;
constexpr std::size_t AP_SEARCH_REPLY_SIZE = AP_HEADER_SIZE + AP_SEARCH_DATA_SIZE;  // 218
// The largest payload whose commandLength (payload + 6) still fits 16 bits.
constexpr std::size_t AP_MAX_PAYLOAD_SIZE = 0xFFFF - 6;

namespace ApPort {
constexpr std::uint16_t deviceSearch = 5800;    // device, UDP: receives search requests
constexpr std::uint16_t deviceCommand = 5801;   // device, TCP: command channel
constexpr std::uint16_t utilitySending = 15800; // utility: periodic search sender
constexpr std::uint16_t utilityReceiving = 15802;  // utility: search replies
constexpr std::uint16_t utilityLog = 515;       // utility: device log datagrams
}  // namespace ApPort

namespace ApOperation {
constexpr std::uint8_t searchRequest = 0;
constexpr std::uint8_t hello = 2;
constexpr std::uint8_t reply = 3;
constexpr std::uint8_t request = 5;
constexpr std::uint8_t command = 6;
}  // namespace ApOperation

namespace ApGroup {
constexpr std::uint16_t login = 0;
constexpr std::uint16_t search = 1;
constexpr std::uint16_t query = 2;
constexpr std::uint16_t set = 3;
constexpr std::uint16_t reboot = 4;
}  // namespace ApGroup

// Command ids; a reply carries the request's id plus one.
namespace ApCommand {
constexpr std::uint16_t search = 0;
constexpr std::uint16_t searchReply = 1;
constexpr std::uint16_t hello = 10;
constexpr std::uint16_t helloReply = 11;
constexpr std::uint16_t login = 12;
constexpr std::uint16_t loginReply = 13;
constexpr std::uint16_t query = 20;
constexpr std::uint16_t queryReply = 21;
constexpr std::uint16_t dynaInfo = 24;
constexpr std::uint16_t dynaInfoReply = 25;
constexpr std::uint16_t set = 30;
constexpr std::uint16_t setReply = 31;
constexpr std::uint16_t locate = 40;
constexpr std::uint16_t locateReply = 41;
constexpr std::uint16_t upgradeRequest = 50;
constexpr std::uint16_t upgradeRequestReply = 51;
constexpr std::uint16_t sizeQuery = 52;
constexpr std::uint16_t sizeQueryReply = 53;
constexpr std::uint16_t startUpgrade = 54;
constexpr std::uint16_t startUpgradeReply = 55;
constexpr std::uint16_t progressQuery = 56;
constexpr std::uint16_t progressQueryReply = 57;
constexpr std::uint16_t reboot = 100;
}  // namespace ApCommand

// The header with its 16- and 32-bit fields in host order.
struct AP_MSG_HEADER {
  std::uint16_t type = 0;
  std::uint16_t version = 0;
  std::uint32_t bodyLength = 0;     // total length - 36
  std::uint32_t reserved1 = 0;
  std::uint32_t reserved2 = 0;
  std::uint32_t requestId = 0;
  MacAddress senderMac{};
  MacAddress receiverMac{};
  std::uint16_t reserved3 = 0;
  std::uint8_t reserved4 = 0;
  std::uint8_t operation = 0;
  std::uint16_t group = 0;
  std::uint16_t commandLength = 0;  // total length - 40
  std::uint16_t commandId = 0;
  std::uint16_t itemCount = 0;
  std::uint16_t payloadLength = 0;
};

// Widths of the NUL-padded text fields of the search reply payload.
namespace ApSearchField {
constexpr std::size_t modelName = 33;
constexpr std::size_t deviceIp = 16;
constexpr std::size_t macAddr = 18;
constexpr std::size_t netMask = 16;
constexpr std::size_t gateway = 16;
constexpr std::size_t dns1 = 16;
constexpr std::size_t dns2 = 16;
constexpr std::size_t utilityIp = 16;
constexpr std::size_t firmwareVersion = 25;
}  // namespace ApSearchField

// The search reply payload, decoded: each text stops at its first NUL or at
// its field's width, whichever comes first.
struct AP_SEARCH_DATA {
  std::string modelName;
  std::string deviceIp;
  std::string macAddr;
  std::string netMask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::string utilityIp;
  std::string firmwareVersion;
};

struct AP_QUERY_PAIR {
  std::string section;
  std::string key;
};

struct AP_SET_INFO_PAIR {
  std::string section;
  std::string key;
  std::string value;
};

// --- Building -------------------------------------------------------------

// Sizes `message` to 46 + payloadLength bytes, zeroes it and writes type 1,
// version 1, the three lengths, operation, group, commandId and itemCount 1.
// A payload over AP_MAX_PAYLOAD_SIZE cannot be described: `message` is left empty.
void buildHeader(ApMessage& message, std::uint8_t operation, std::uint16_t group,
                 std::uint16_t commandId, std::size_t payloadLength);

// Overwrites a field of an already built message (big-endian).
void writeItemCount(ApMessage& message, std::uint16_t itemCount);
void writeRequestId(ApMessage& message, std::uint32_t requestId);

// The 68-byte search request: local interface address text (16 bytes, NUL
// padded), reply port as decimal text (6 bytes), the adapter MAC as sender.
ApMessage buildSearchRequest(const std::string& localAddress, std::uint32_t replyPort,
                             const MacAddress& adapterMac);

ApMessage buildHello(const MacAddress& sender, const MacAddress& receiver);
ApMessage buildLogin(const MacAddress& sender, const MacAddress& receiver,
                     const std::array<std::uint8_t, 16>& digest);
// QUERY and SET: itemCount is the number of pairs. An empty message when a
// text exceeds 65535 bytes or the payload exceeds AP_MAX_PAYLOAD_SIZE.
ApMessage buildQuery(const MacAddress& sender, const MacAddress& receiver,
                     const std::vector<AP_QUERY_PAIR>& pairs);
ApMessage buildDynaInfo(const MacAddress& sender, const MacAddress& receiver);
ApMessage buildSet(const MacAddress& sender, const MacAddress& receiver,
                   const std::vector<AP_SET_INFO_PAIR>& pairs);
// stop = false starts the locate signal (payload byte 0), true stops it (1).
ApMessage buildLocate(const MacAddress& sender, const MacAddress& receiver, bool stop);
ApMessage buildUpgradeRequest(const MacAddress& sender, const MacAddress& receiver,
                              std::uint32_t fileSize);
ApMessage buildSizeQuery(const MacAddress& sender, const MacAddress& receiver);
ApMessage buildStartUpgrade(const MacAddress& sender, const MacAddress& receiver);
ApMessage buildProgressQuery(const MacAddress& sender, const MacAddress& receiver);
ApMessage buildReboot(const MacAddress& sender, const MacAddress& receiver, std::uint16_t value);

// The device's side (used by the simulator): a search reply of 218 bytes.
ApMessage buildSearchReply(const AP_SEARCH_DATA& data, const MacAddress& deviceMac,
                           const MacAddress& requesterMac);

// --- Decoding -------------------------------------------------------------

// Reads the 46-byte header, converting its integer fields to host order.
// False when fewer than 46 bytes are given.
bool decodeHeader(std::span<const std::uint8_t> bytes, AP_MSG_HEADER& header);

// A datagram is a search reply when it has at least 218 bytes, operation 3,
// commandId 1 and commandLength == length - 40. type, version, group and the
// reserved fields are not checked.
bool isSearchReply(std::span<const std::uint8_t> datagram, const AP_MSG_HEADER& header);

// Decodes header and payload of a datagram that passes isSearchReply; reads
// only its first 218 bytes. False (outputs untouched) when the test fails.
bool decodeSearchReply(std::span<const std::uint8_t> datagram, AP_MSG_HEADER& header,
                       AP_SEARCH_DATA& data);

// Decodes a search request (the device's side): local address text and the
// reply port text, each read no further than its field.
struct ApSearchRequest {
  AP_MSG_HEADER header;
  std::string localAddress;
  std::string replyPortText;
};
bool decodeSearchRequest(std::span<const std::uint8_t> datagram, ApSearchRequest& request);

// The command channel's acceptance rule: length >= 36 + bodyLength, length ==
// commandLength + 40, and either commandId 25 or length == payloadLength + 46.
bool isAcceptedChannelReply(std::size_t length, const AP_MSG_HEADER& header);

// Reads one length-prefixed text (u16 big-endian length, then the bytes) at
// `position` of `payload` and advances past it. Absent when fewer than 2
// bytes remain (nothing consumed), when the length is 0 or when fewer than
// the announced bytes follow (in both only the two length bytes are
// consumed). Never reads past payload.size().
std::optional<std::string> readLengthPrefixedText(std::span<const std::uint8_t> payload,
                                                  std::size_t& position);

// Appends a u16 length and the bytes of `text` (callers keep texts under 65536;
// a longer one is cut to 65535 bytes so the length always matches the bytes).
void appendLengthPrefixedText(ApMessage& message, const std::string& text);
