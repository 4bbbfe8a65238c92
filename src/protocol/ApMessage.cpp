/*
 * Encodes and decodes the device protocol's messages. Each builder sizes a zeroed message with
 * buildHeader, then overwrites the item count and the two MACs and copies the payload in after the
 * 46-byte header. QUERY and SET first build a payload of length-prefixed texts and wrap it with
 * finishItemMessage. Decoders read the header with decodeHeader, check its length fields against
 * the datagram's size, and only then read the NUL-padded text fields. An empty ApMessage is the
 * one failure signal for sizes the 16-bit fields cannot carry.
 */
#include "protocol/ApMessage.h"

#include <algorithm>
#include <cstring>

namespace {

// Header field offsets.
constexpr std::size_t offType = 0;
constexpr std::size_t offVersion = 2;
constexpr std::size_t offBodyLength = 4;
constexpr std::size_t offReserved1 = 8;
constexpr std::size_t offReserved2 = 12;
constexpr std::size_t offRequestId = 16;
// Each MAC takes six bytes: the sender's fills 20..25 and the receiver's 26..31.
constexpr std::size_t offSenderMac = 20;
constexpr std::size_t offReceiverMac = 26;
constexpr std::size_t offReserved3 = 32;
constexpr std::size_t offReserved4 = 34;
// reserved4 is the single byte at 34, so operation is one byte at 35 and group begins at 36, where
// bodyLength starts counting.
constexpr std::size_t offOperation = 35;
constexpr std::size_t offGroup = 36;
constexpr std::size_t offCommandLength = 38;
constexpr std::size_t offCommandId = 40;
constexpr std::size_t offItemCount = 42;
// payloadLength fills bytes 44..45, which closes the 46-byte header.
constexpr std::size_t offPayloadLength = 44;

// bodyLength counts from offset 36, commandLength from offset 40.
constexpr std::size_t bodyLengthBase = 36;
// Example: a 4-byte payload gives a 50-byte message, bodyLength 14, commandLength 10 and
// payloadLength 4, so commandLength is always payload + 6.
constexpr std::size_t commandLengthBase = 40;

// Search request payload.
constexpr std::size_t requestAddressWidth = 16;
constexpr std::size_t requestPortWidth = 6;
// 46 + 22 = 68, which is AP_SEARCH_REQUEST_SIZE.
constexpr std::size_t requestPayloadSize = requestAddressWidth + requestPortWidth;  // 22

// Most significant byte first: 0x1234 is stored as 0x12, 0x34.
void putU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void putU32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// The bytes are promoted to int before the shift, and the cast keeps the low 16 bits.
std::uint16_t getU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// Each byte is widened to 32 bits before shifting, so a leading byte of 0x80 or more never shifts
// into a signed int's sign bit.
std::uint32_t getU32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
         (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

// Copies at most `width` characters; the rest of the field stays NUL. A text
// that fills the field has no terminating NUL, which readers must (and do) cope with.
void putFixedText(std::uint8_t* field, std::size_t width, const std::string& text) {
  // The NUL padding comes from the caller's already zeroed buffer. For example, "abc" in a 16-byte
  // field writes 3 bytes and leaves the other 13 as they were.
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

// The characters up to the first NUL, never past the field's width.
std::string getFixedText(const std::uint8_t* field, std::size_t width) {
  // With no NUL inside the field, find returns field + width and all width bytes become the text.
  const auto* end = std::find(field, field + width, std::uint8_t{0});
  return std::string(field, end);
}

// The message must already hold at least 32 bytes; every message from buildHeader has 46 or more.
void putMacs(ApMessage& message, const MacAddress& sender, const MacAddress& receiver) {
  std::copy(sender.begin(), sender.end(), message.begin() + offSenderMac);
  std::copy(receiver.begin(), receiver.end(), message.begin() + offReceiverMac);
}

// A header followed by `payload`, addressed from `sender` to `receiver`.
ApMessage buildCommand(std::uint8_t operation, std::uint16_t group, std::uint16_t commandId,
                       std::uint16_t itemCount, const MacAddress& sender,
                       const MacAddress& receiver, std::span<const std::uint8_t> payload) {
  ApMessage message;
  buildHeader(message, operation, group, commandId, payload.size());
  // buildHeader empties the message when the payload is too large. Returning here keeps the writes
  // below off an empty buffer.
  if (message.empty()) return message;
  // This replaces the itemCount of 1 that buildHeader writes.
  writeItemCount(message, itemCount);
  putMacs(message, sender, receiver);
  // The message is exactly header plus payload long, so this copy fills it to the end.
  std::copy(payload.begin(), payload.end(), message.begin() + AP_HEADER_SIZE);
  return message;
}

// Header with the lengths, item count and MACs over an already appended payload.
ApMessage finishItemMessage(ApMessage payload, std::uint8_t operation, std::uint16_t group,
                            std::uint16_t commandId, std::size_t itemCount,
                            const MacAddress& sender, const MacAddress& receiver) {
  // The count is rejected rather than cut to 16 bits, which would announce fewer items than the
  // payload holds.
  if (payload.size() > AP_MAX_PAYLOAD_SIZE || itemCount > 0xFFFF) return {};
  return buildCommand(operation, group, commandId, static_cast<std::uint16_t>(itemCount), sender,
                      receiver, payload);
}

// 0xFFFF is the largest length a u16 prefix can state.
bool fitsLengthPrefix(const std::string& text) { return text.size() <= 0xFFFF; }

}  // namespace

void buildHeader(ApMessage& message, std::uint8_t operation, std::uint16_t group,
                 std::uint16_t commandId, std::size_t payloadLength) {
  // AP_MAX_PAYLOAD_SIZE is 65529. A payload of 65530 would need a commandLength of 65536.
  if (payloadLength > AP_MAX_PAYLOAD_SIZE) {
    // The 16-bit length fields cannot describe it; an empty message is never sent.
    message.clear();
    return;
  }
  // assign zeroes every byte, so requestId, the reserved fields and both MACs start at 0 until
  // written.
  message.assign(AP_HEADER_SIZE + payloadLength, 0);
  std::uint8_t* at = message.data();
  putU16(at + offType, 1);
  putU16(at + offVersion, 1);
  putU32(at + offBodyLength, static_cast<std::uint32_t>(message.size() - bodyLengthBase));
  at[offOperation] = operation;
  putU16(at + offGroup, group);
  putU16(at + offCommandLength, static_cast<std::uint16_t>(message.size() - commandLengthBase));
  putU16(at + offCommandId, commandId);
  // This default of 1 is overwritten by buildCommand's writeItemCount.
  putU16(at + offItemCount, 1);
  putU16(at + offPayloadLength, static_cast<std::uint16_t>(payloadLength));
}

void writeItemCount(ApMessage& message, std::uint16_t itemCount) {
  // This guard skips the empty message that a failed build leaves behind.
  if (message.size() < AP_HEADER_SIZE) return;
  putU16(message.data() + offItemCount, itemCount);
}

void writeRequestId(ApMessage& message, std::uint32_t requestId) {
  if (message.size() < AP_HEADER_SIZE) return;
  putU32(message.data() + offRequestId, requestId);
}

ApMessage buildSearchRequest(const std::string& localAddress, std::uint32_t replyPort,
                             const MacAddress& adapterMac) {
  // The payload starts zeroed, so unfilled characters stay NUL. The port is written as decimal
  // text: 15802 becomes "15802" plus a NUL, and a number of more than six digits is cut to its
  // first six.
  std::array<std::uint8_t, requestPayloadSize> payload{};
  putFixedText(payload.data(), requestAddressWidth, localAddress);
  putFixedText(payload.data() + requestAddressWidth, requestPortWidth, std::to_string(replyPort));
  // The receiver MAC is left all zero.
  return buildCommand(ApOperation::searchRequest, ApGroup::search, ApCommand::search, 1,
                      adapterMac, MacAddress{}, payload);
}

ApMessage buildHello(const MacAddress& sender, const MacAddress& receiver) {
  return buildCommand(ApOperation::hello, ApGroup::login, ApCommand::hello, 1, sender, receiver,
                      {});
}

ApMessage buildLogin(const MacAddress& sender, const MacAddress& receiver,
                     const std::array<std::uint8_t, 16>& digest) {
  return buildCommand(ApOperation::request, ApGroup::login, ApCommand::login, 1, sender, receiver,
                      digest);
}

ApMessage buildQuery(const MacAddress& sender, const MacAddress& receiver,
                     const std::vector<AP_QUERY_PAIR>& pairs) {
  ApMessage payload;
  for (const auto& pair : pairs) {
    // Both texts are checked before either is appended. Any failure discards the whole message.
    if (!fitsLengthPrefix(pair.section) || !fitsLengthPrefix(pair.key)) return {};
    appendLengthPrefixedText(payload, pair.section);
    appendLengthPrefixedText(payload, pair.key);
  }
  // The item count is the number of pairs. An empty list yields a header-only message with
  // itemCount 0.
  return finishItemMessage(std::move(payload), ApOperation::request, ApGroup::query,
                           ApCommand::query, pairs.size(), sender, receiver);
}

ApMessage buildDynaInfo(const MacAddress& sender, const MacAddress& receiver) {
  // This message has an empty payload and an itemCount of 0.
  return buildCommand(ApOperation::request, ApGroup::query, ApCommand::dynaInfo, 0, sender,
                      receiver, {});
}

ApMessage buildSet(const MacAddress& sender, const MacAddress& receiver,
                   const std::vector<AP_SET_INFO_PAIR>& pairs) {
  ApMessage payload;
  for (const auto& pair : pairs) {
    if (!fitsLengthPrefix(pair.section) || !fitsLengthPrefix(pair.key) ||
        !fitsLengthPrefix(pair.value)) {
      return {};
    }
    appendLengthPrefixedText(payload, pair.section);
    appendLengthPrefixedText(payload, pair.key);
    appendLengthPrefixedText(payload, pair.value);
  }
  return finishItemMessage(std::move(payload), ApOperation::command, ApGroup::set, ApCommand::set,
                           pairs.size(), sender, receiver);
}

ApMessage buildLocate(const MacAddress& sender, const MacAddress& receiver, bool stop) {
  // The payload is a single byte.
  const std::array<std::uint8_t, 1> payload{static_cast<std::uint8_t>(stop ? 1 : 0)};
  return buildCommand(ApOperation::request, ApGroup::query, ApCommand::locate, 1, sender, receiver,
                      payload);
}

ApMessage buildUpgradeRequest(const MacAddress& sender, const MacAddress& receiver,
                              std::uint32_t fileSize) {
  std::array<std::uint8_t, 4> payload{};
  // The size is written big-endian into the 4-byte payload.
  putU32(payload.data(), fileSize);
  return buildCommand(ApOperation::command, ApGroup::set, ApCommand::upgradeRequest, 1, sender,
                      receiver, payload);
}

ApMessage buildSizeQuery(const MacAddress& sender, const MacAddress& receiver) {
  return buildCommand(ApOperation::request, ApGroup::set, ApCommand::sizeQuery, 0, sender,
                      receiver, {});
}

ApMessage buildStartUpgrade(const MacAddress& sender, const MacAddress& receiver) {
  return buildCommand(ApOperation::command, ApGroup::set, ApCommand::startUpgrade, 0, sender,
                      receiver, {});
}

ApMessage buildProgressQuery(const MacAddress& sender, const MacAddress& receiver) {
  return buildCommand(ApOperation::request, ApGroup::set, ApCommand::progressQuery, 0, sender,
                      receiver, {});
}

ApMessage buildReboot(const MacAddress& sender, const MacAddress& receiver, std::uint16_t value) {
  std::array<std::uint8_t, 4> payload{};  // u16 value, then two zero bytes
  putU16(payload.data(), value);
  return buildCommand(ApOperation::command, ApGroup::reboot, ApCommand::reboot, 1, sender,
                      receiver, payload);
}

ApMessage buildSearchReply(const AP_SEARCH_DATA& data, const MacAddress& deviceMac,
                           const MacAddress& requesterMac) {
  // put writes each field and moves past its full width. The widths 33 + 16 + 18 + 16 × 5 + 25 sum
  // to 172, which fills the payload exactly. The call order must match the read order in
  // decodeSearchReply.
  std::array<std::uint8_t, AP_SEARCH_DATA_SIZE> payload{};
  std::uint8_t* at = payload.data();
  const auto put = [&at](std::size_t width, const std::string& text) {
    putFixedText(at, width, text);
    at += width;
  };
  put(ApSearchField::modelName, data.modelName);
  put(ApSearchField::deviceIp, data.deviceIp);
  put(ApSearchField::macAddr, data.macAddr);
  put(ApSearchField::netMask, data.netMask);
  put(ApSearchField::gateway, data.gateway);
  put(ApSearchField::dns1, data.dns1);
  put(ApSearchField::dns2, data.dns2);
  put(ApSearchField::utilityIp, data.utilityIp);
  put(ApSearchField::firmwareVersion, data.firmwareVersion);
  return buildCommand(ApOperation::reply, ApGroup::search, ApCommand::searchReply, 1, deviceMac,
                      requesterMac, payload);
}

bool decodeHeader(std::span<const std::uint8_t> bytes, AP_MSG_HEADER& header) {
  // Only the first 46 bytes are read; anything after them is ignored here.
  if (bytes.size() < AP_HEADER_SIZE) return false;
  const std::uint8_t* at = bytes.data();
  header.type = getU16(at + offType);
  header.version = getU16(at + offVersion);
  header.bodyLength = getU32(at + offBodyLength);
  header.reserved1 = getU32(at + offReserved1);
  header.reserved2 = getU32(at + offReserved2);
  header.requestId = getU32(at + offRequestId);
  std::copy_n(at + offSenderMac, header.senderMac.size(), header.senderMac.begin());
  std::copy_n(at + offReceiverMac, header.receiverMac.size(), header.receiverMac.begin());
  header.reserved3 = getU16(at + offReserved3);
  header.reserved4 = at[offReserved4];
  header.operation = at[offOperation];
  header.group = getU16(at + offGroup);
  header.commandLength = getU16(at + offCommandLength);
  header.commandId = getU16(at + offCommandId);
  header.itemCount = getU16(at + offItemCount);
  header.payloadLength = getU16(at + offPayloadLength);
  return true;
}

bool isSearchReply(std::span<const std::uint8_t> datagram, const AP_MSG_HEADER& header) {
  const std::size_t length = datagram.size();
  // commandLength + 40 must equal the length exactly, so a 218-byte reply needs commandLength 178.
  return length >= AP_SEARCH_REPLY_SIZE && header.operation == ApOperation::reply &&
         header.commandId == ApCommand::searchReply &&
         std::size_t{header.commandLength} + commandLengthBase == length;
}

bool decodeSearchReply(std::span<const std::uint8_t> datagram, AP_MSG_HEADER& header,
                       AP_SEARCH_DATA& data) {
  // The header is decoded into locals so that a rejected datagram leaves the caller's outputs
  // unchanged.
  AP_MSG_HEADER decoded;
  if (!decodeHeader(datagram, decoded) || !isSearchReply(datagram, decoded)) return false;

  // Whatever follows the first 218 bytes is not ours to read.
  const std::uint8_t* at = datagram.data() + AP_HEADER_SIZE;
  // get reads up to the first NUL but always advances a full width, so the next field stays
  // aligned.
  const auto get = [&at](std::size_t width) {
    std::string text = getFixedText(at, width);
    at += width;
    return text;
  };
  AP_SEARCH_DATA fields;
  fields.modelName = get(ApSearchField::modelName);
  fields.deviceIp = get(ApSearchField::deviceIp);
  fields.macAddr = get(ApSearchField::macAddr);
  fields.netMask = get(ApSearchField::netMask);
  fields.gateway = get(ApSearchField::gateway);
  fields.dns1 = get(ApSearchField::dns1);
  fields.dns2 = get(ApSearchField::dns2);
  fields.utilityIp = get(ApSearchField::utilityIp);
  fields.firmwareVersion = get(ApSearchField::firmwareVersion);

  // The outputs are written only after every field has been read.
  header = decoded;
  data = std::move(fields);
  return true;
}

bool decodeSearchRequest(std::span<const std::uint8_t> datagram, ApSearchRequest& request) {
  AP_MSG_HEADER decoded;
  if (!decodeHeader(datagram, decoded)) return false;
  // Only the 68-byte minimum, the operation and the command id are checked. commandLength is not.
  if (datagram.size() < AP_SEARCH_REQUEST_SIZE || decoded.operation != ApOperation::searchRequest ||
      decoded.commandId != ApCommand::search) {
    return false;
  }
  const std::uint8_t* payload = datagram.data() + AP_HEADER_SIZE;
  request.header = decoded;
  request.localAddress = getFixedText(payload, requestAddressWidth);
  // The port stays as text; nothing here parses it.
  request.replyPortText = getFixedText(payload + requestAddressWidth, requestPortWidth);
  return true;
}

bool isAcceptedChannelReply(std::size_t length, const AP_MSG_HEADER& header) {
  // Sums in 64 bits: bodyLength comes off the wire and may be anything.
  const std::uint64_t size = length;
  // Example: a 100-byte reply needs bodyLength ≤ 64 and commandLength 60, and payloadLength 54
  // unless its commandId is 25. The 64-bit sum keeps a bodyLength near 0xFFFFFFFF from wrapping to
  // a small value.
  return size >= bodyLengthBase + std::uint64_t{header.bodyLength} &&
         size == std::uint64_t{header.commandLength} + commandLengthBase &&
         (header.commandId == ApCommand::dynaInfoReply ||
          size == std::uint64_t{header.payloadLength} + AP_HEADER_SIZE);
}

std::optional<std::string> readLengthPrefixedText(std::span<const std::uint8_t> payload,
                                                  std::size_t& position) {
  // position is compared with the size first, so the subtraction after it cannot wrap below zero.
  if (position > payload.size() || payload.size() - position < 2) return std::nullopt;
  const std::size_t length = getU16(payload.data() + position);
  position += 2;
  // On this failure the two length bytes have already been consumed.
  if (length == 0 || payload.size() - position < length) return std::nullopt;
  const auto* text = payload.data() + position;
  position += length;
  // The exact bytes are copied, so embedded NULs stay in the string.
  return std::string(text, text + length);
}

void appendLengthPrefixedText(ApMessage& message, const std::string& text) {
  // The length field is 16 bits: never announce fewer bytes than we append.
  const std::size_t length = std::min<std::size_t>(text.size(), 0xFFFF);
  message.push_back(static_cast<std::uint8_t>(length >> 8));
  message.push_back(static_cast<std::uint8_t>(length));
  message.insert(message.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}
