/*
 * Tests the datagram codec for the device protocol. Every builder emits a 46-byte big-endian
 * header followed by a payload, and decodeHeader, decodeSearchReply and decodeSearchRequest read
 * those layouts back. Golden byte vectors fix the exact layout, and sampleSearchReplyBytes gives a
 * correct 218-byte search reply that the acceptance tests patch one field at a time through setU16
 * and direct byte writes. Table-driven cases then pin each rule of isSearchReply and
 * isAcceptedChannelReply, and readLengthPrefixedText is checked against short and empty buffers.
 */
#include "protocol/ApMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// These are the adapter's and the device's MAC addresses. They appear as sender and receiver in
// the built messages and in the replies.
const MacAddress kLocalMac{0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
const MacAddress kDeviceMac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// Joins byte pieces in order, so the golden vectors below can be written field by field.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

Bytes mac(const MacAddress& m) { return Bytes(m.begin(), m.end()); }

// Writes `s` into a datagram at a payload offset, as a device would.
void place(Bytes& datagram, std::size_t payloadOffset, const std::string& s) {
  // Copies the text without a terminator. The zeros already in the datagram end any text shorter
  // than its field, so a text that fills its field has no NUL at all.
  std::memcpy(datagram.data() + AP_HEADER_SIZE + payloadOffset, s.data(), s.size());
}

// Writes big-endian at an absolute datagram offset, the same byte order the header uses.
void setU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

AP_SEARCH_DATA sampleSearchData() {
  AP_SEARCH_DATA data;
  data.modelName = "WAP-3100";
  data.deviceIp = "198.18.0.10";
  data.macAddr = "02-11-22-33-44-55";
  data.netMask = "255.255.0.0";
  data.gateway = "198.18.0.1";
  data.dns1 = "198.18.0.2";
  data.dns2 = "198.18.0.3";
  data.utilityIp = "198.18.0.100";
  data.firmwareVersion = "1.4 Build 21031015";
  return data;
}

// The search reply for sampleSearchData(), every field at its own offset.
Bytes sampleSearchReplyBytes() {
  // The header is 46 bytes and the search payload 172 bytes, for a reply of 218 bytes. bodyLength
  // counts from byte 36 on (218 - 36 = 182), and commandLength counts from byte 40 on (218 - 40 =
  // 178).
  Bytes datagram = concat({
      {0x00, 0x01, 0x00, 0x01},  // type, version
      {0x00, 0x00, 0x00, 0xB6},  // bodyLength 182
      zeros(12),                 // reserved, reserved, requestId
      mac(kDeviceMac), mac(kLocalMac),
      zeros(3), {0x03},          // reserved, operation
      {0x00, 0x01, 0x00, 0xB2},  // group 1, commandLength 178
      {0x00, 0x01, 0x00, 0x01},  // commandId 1, itemCount 1
      {0x00, 0xAC},              // payloadLength 172
      zeros(AP_SEARCH_DATA_SIZE),
  });
  // Field starts are 0, 33, 49, 67, 83, 99, 115, 131 and 147. That gives the model name 33 bytes
  // and the firmware text 25 bytes (147 + 25 = 172).
  place(datagram, 0, "WAP-3100");
  place(datagram, 33, "198.18.0.10");
  place(datagram, 49, "02-11-22-33-44-55");
  place(datagram, 67, "255.255.0.0");
  place(datagram, 83, "198.18.0.1");
  place(datagram, 99, "198.18.0.2");
  place(datagram, 115, "198.18.0.3");
  place(datagram, 131, "198.18.0.100");
  place(datagram, 147, "1.4 Build 21031015");
  return datagram;
}

void expectSameSearchData(const AP_SEARCH_DATA& actual, const AP_SEARCH_DATA& expected) {
  EXPECT_EQ(actual.modelName, expected.modelName);
  EXPECT_EQ(actual.deviceIp, expected.deviceIp);
  EXPECT_EQ(actual.macAddr, expected.macAddr);
  EXPECT_EQ(actual.netMask, expected.netMask);
  EXPECT_EQ(actual.gateway, expected.gateway);
  EXPECT_EQ(actual.dns1, expected.dns1);
  EXPECT_EQ(actual.dns2, expected.dns2);
  EXPECT_EQ(actual.utilityIp, expected.utilityIp);
  EXPECT_EQ(actual.firmwareVersion, expected.firmwareVersion);
}

// --- Golden vectors ---------------------------------------------------------

TEST(ApMessageTest, SearchRequestMatchesGoldenBytes) {
  // The header ends at byte 36 after the operation byte; group, commandLength, commandId,
  // itemCount and payloadLength fill bytes 36 to 45. The payload is two NUL-terminated texts of 16
  // and 6 bytes, 22 in total. That makes commandLength 28, bodyLength 32 and the message 68 bytes.
  const Bytes expected = concat({
      {0x00, 0x01, 0x00, 0x01},  // type 1, version 1
      {0x00, 0x00, 0x00, 0x20},  // bodyLength 32
      zeros(8),                  // reserved
      zeros(4),                  // requestId 0
      mac(kLocalMac),            // senderMac: the adapter
      zeros(6),                  // receiverMac: all zero
      zeros(3),                  // reserved
      {0x00},                    // operation 0
      {0x00, 0x01},              // group 1
      {0x00, 0x1C},              // commandLength 28
      {0x00, 0x00},              // commandId 0
      {0x00, 0x01},              // itemCount 1
      {0x00, 0x16},              // payloadLength 22
      text("192.168.127.100"), {0x00},
      text("15802"), {0x00},
  });
  ASSERT_EQ(expected.size(), 68u);

  EXPECT_EQ(buildSearchRequest("192.168.127.100", 15802, kLocalMac), expected);
}

TEST(ApMessageTest, QueryOfOneKeyMatchesGoldenBytesAndTakesRequestId) {
  // Each query item is a length-prefixed section followed by a length-prefixed key: 2 + 5 + 2 + 9
  // = 18 payload bytes.
  const Bytes expected = concat({
      {0x00, 0x01, 0x00, 0x01},
      {0x00, 0x00, 0x00, 0x1C},  // bodyLength 28
      zeros(8),
      {0x01, 0x02, 0x03, 0x04},  // requestId written by the channel
      mac(kLocalMac), mac(kDeviceMac),
      zeros(3),
      {0x05},                    // operation: request
      {0x00, 0x02},              // group 2
      {0x00, 0x18},              // commandLength 24
      {0x00, 0x14},              // commandId 20
      {0x00, 0x01},              // itemCount 1
      {0x00, 0x12},              // payloadLength 18
      {0x00, 0x05}, text("board"),
      {0x00, 0x09}, text("modelName"),
  });
  ASSERT_EQ(expected.size(), 64u);

  ApMessage query = buildQuery(kLocalMac, kDeviceMac, {{"board", "modelName"}});
  // The builder leaves the requestId at zero. writeRequestId fills bytes 16 to 19, after type,
  // version, bodyLength and the 8 reserved bytes.
  writeRequestId(query, 0x01020304);
  EXPECT_EQ(query, expected);
}

TEST(ApMessageTest, SearchReplyMatchesFieldOffsetsBothWays) {
  const Bytes golden = sampleSearchReplyBytes();
  ASSERT_EQ(golden.size(), AP_SEARCH_REPLY_SIZE);

  // The same bytes are checked in both directions, so the builder and the decoder cannot drift
  // apart on any field offset.
  EXPECT_EQ(buildSearchReply(sampleSearchData(), kDeviceMac, kLocalMac), golden);

  AP_MSG_HEADER header;
  AP_SEARCH_DATA data;
  ASSERT_TRUE(decodeSearchReply(golden, header, data));
  expectSameSearchData(data, sampleSearchData());
  EXPECT_EQ(header.senderMac, kDeviceMac);
  EXPECT_EQ(header.receiverMac, kLocalMac);
  EXPECT_EQ(header.bodyLength, 182u);
  EXPECT_EQ(header.payloadLength, 172u);
}

// --- Builders -----------------------------------------------------------------

struct BuilderCase {
  const char* name;
  ApMessage message;
  std::uint8_t operation;
  std::uint16_t group;
  std::uint16_t commandId;
  std::uint16_t itemCount;
  Bytes payload;
};

TEST(ApMessageTest, EveryBuilderWritesItsCommandRow) {
  const MacAddress& s = kLocalMac;
  const MacAddress& r = kDeviceMac;
  // Bytes 0xF0 to 0xFF are all distinct, so the comparison also catches a digest written in the
  // wrong order.
  std::array<std::uint8_t, 16> digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(0xF0 + i);

  // Each row gives the expected operation, group, commandId, itemCount and payload. Locate writes
  // its flag as one byte. Reboot writes its 16-bit value followed by two zero bytes, so 0x1234
  // becomes 12 34 00 00. Query with no pairs and dyna-info send an item count of 0 and an empty
  // payload.
  const std::vector<BuilderCase> cases = {
      {"HELLO", buildHello(s, r), 2, 0, 10, 1, {}},
      {"LOGIN", buildLogin(s, r, digest), 5, 0, 12, 1, Bytes(digest.begin(), digest.end())},
      {"QUERY", buildQuery(s, r, {{"a", "bc"}, {"netDev1", "ipv4Addr"}}), 5, 2, 20, 2,
       concat({{0, 1}, text("a"), {0, 2}, text("bc"), {0, 7}, text("netDev1"), {0, 8},
               text("ipv4Addr")})},
      {"QUERY none", buildQuery(s, r, {}), 5, 2, 20, 0, {}},
      {"DYNA_INFO", buildDynaInfo(s, r), 5, 2, 24, 0, {}},
      {"SET", buildSet(s, r, {{"sys", "name", "AP 1"}}), 6, 3, 30, 1,
       concat({{0, 3}, text("sys"), {0, 4}, text("name"), {0, 4}, text("AP 1")})},
      {"LOCATE start", buildLocate(s, r, false), 5, 2, 40, 1, {0x00}},
      {"LOCATE stop", buildLocate(s, r, true), 5, 2, 40, 1, {0x01}},
      {"UPGRADE_REQUEST", buildUpgradeRequest(s, r, 0x00A1B2C3), 6, 3, 50, 1,
       {0x00, 0xA1, 0xB2, 0xC3}},
      {"SIZE_QUERY", buildSizeQuery(s, r), 5, 3, 52, 0, {}},
      {"START_UPGRADE", buildStartUpgrade(s, r), 6, 3, 54, 0, {}},
      {"PROGRESS_QUERY", buildProgressQuery(s, r), 5, 3, 56, 0, {}},
      {"REBOOT", buildReboot(s, r, 0), 6, 4, 100, 1, {0, 0, 0, 0}},
      {"REBOOT value", buildReboot(s, r, 0x1234), 6, 4, 100, 1, {0x12, 0x34, 0, 0}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.payload.size();
    // For a payload of n bytes the lengths always relate the same way: the message is n + 46,
    // bodyLength is n + 10 and commandLength is n + 6.
    ASSERT_EQ(c.message.size(), n + 46);
    AP_MSG_HEADER h;
    ASSERT_TRUE(decodeHeader(c.message, h));
    EXPECT_EQ(h.type, 1);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.bodyLength, n + 10);
    EXPECT_EQ(h.commandLength, n + 6);
    EXPECT_EQ(h.payloadLength, n);
    EXPECT_EQ(h.requestId, 0u);
    EXPECT_EQ(h.operation, c.operation);
    EXPECT_EQ(h.group, c.group);
    EXPECT_EQ(h.commandId, c.commandId);
    EXPECT_EQ(h.itemCount, c.itemCount);
    EXPECT_EQ(h.senderMac, s);
    EXPECT_EQ(h.receiverMac, r);
    EXPECT_EQ(Bytes(c.message.begin() + 46, c.message.end()), c.payload);
    // Every message we send passes the channel's own acceptance rule.
    EXPECT_TRUE(isAcceptedChannelReply(c.message.size(), h));
  }
}

TEST(ApMessageTest, MessagesTheLengthFieldsCannotDescribeAreNotBuilt) {
  // A 70000-byte text cannot be described by a 16-bit prefix. Two 40000-byte texts each fit, but
  // their sum cannot be described by the 16-bit commandLength. Either way the builder returns an
  // empty message.
  const std::string tooLongForPrefix(70000, 'k');
  const std::string half(40000, 'v');
  EXPECT_TRUE(buildQuery(kLocalMac, kDeviceMac, {{"s", tooLongForPrefix}}).empty());
  EXPECT_TRUE(buildSet(kLocalMac, kDeviceMac, {{"s", "k", tooLongForPrefix}}).empty());
  EXPECT_TRUE(buildQuery(kLocalMac, kDeviceMac, {{"s", half}, {"s", half}}).empty());

  // The payload is 2 + 1 bytes for the section "s" plus 2 bytes for the value's prefix plus the
  // value. commandLength of 0xFFFF equals n + 6, so AP_MAX_PAYLOAD_SIZE is 65529.
  const std::string largest(AP_MAX_PAYLOAD_SIZE - 2 - 1 - 2, 'x');  // payload exactly at the limit
  const ApMessage atLimit = buildQuery(kLocalMac, kDeviceMac, {{"s", largest}});
  ASSERT_EQ(atLimit.size(), AP_HEADER_SIZE + AP_MAX_PAYLOAD_SIZE);
  AP_MSG_HEADER h;
  ASSERT_TRUE(decodeHeader(atLimit, h));
  EXPECT_EQ(h.commandLength, 0xFFFF);
  EXPECT_TRUE(isAcceptedChannelReply(atLimit.size(), h));
}

TEST(ApMessageTest, SearchReplyTextsAreCutToTheirFields) {
  AP_SEARCH_DATA data = sampleSearchData();
  // 40 model characters are cut to the 33-byte field, and 30 firmware characters to the 25-byte
  // field.
  data.modelName = std::string(40, 'M');
  data.firmwareVersion = std::string(30, 'F');
  const ApMessage reply = buildSearchReply(data, kDeviceMac, kLocalMac);
  ASSERT_EQ(reply.size(), AP_SEARCH_REPLY_SIZE);

  AP_MSG_HEADER header;
  AP_SEARCH_DATA decoded;
  ASSERT_TRUE(decodeSearchReply(reply, header, decoded));
  EXPECT_EQ(decoded.modelName, std::string(33, 'M'));
  EXPECT_EQ(decoded.deviceIp, "198.18.0.10");  // the neighbour is intact
  EXPECT_EQ(decoded.firmwareVersion, std::string(25, 'F'));
}

// --- Search reply acceptance ------------------------------------------------

struct SearchReplyCase {
  const char* name;
  std::size_t length;
  std::uint8_t operation;
  std::uint16_t commandId;
  std::uint16_t commandLength;
  std::uint16_t group;
  bool accepted;
};

TEST(ApMessageTest, SearchReplyAcceptanceRule) {
  // These rows give the rule: the datagram must be at least 218 bytes, and commandLength must
  // equal its length minus 40 (218 gives 178, 300 gives 260). The operation must be 3 and the
  // commandId 1. A 217-byte reply is refused even with the matching 177.
  const std::vector<SearchReplyCase> cases = {
      {"exact 218", 218, 3, 1, 178, 1, true},
      {"217 bytes", 217, 3, 1, 177, 1, false},
      {"300 bytes, commandLength 260", 300, 3, 1, 260, 1, true},
      {"300 bytes, commandLength 178", 300, 3, 1, 178, 1, false},
      {"commandLength one short", 218, 3, 1, 177, 1, false},
      {"commandLength one long", 218, 3, 1, 179, 1, false},
      {"operation not reply", 218, 0, 1, 178, 1, false},
      {"commandId not 1", 218, 3, 0, 178, 1, false},
      {"group is not checked", 218, 3, 1, 178, 7, true},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes datagram = sampleSearchReplyBytes();
    // Resizing either drops bytes from the end or pads with 'X'. Offsets 35 to 41 are the
    // operation byte, group, commandLength and commandId.
    datagram.resize(c.length, 'X');
    datagram[35] = c.operation;
    setU16(datagram, 36, c.group);
    setU16(datagram, 38, c.commandLength);
    setU16(datagram, 40, c.commandId);
    datagram[0] = 0x7F;  // type is never checked

    AP_MSG_HEADER header;
    ASSERT_TRUE(decodeHeader(datagram, header));
    EXPECT_EQ(isSearchReply(datagram, header), c.accepted);

    AP_MSG_HEADER decodedHeader;
    // These sentinels show that a refused decode writes neither the header nor the data.
    decodedHeader.requestId = 0xDEAD;
    AP_SEARCH_DATA data;
    data.modelName = "untouched";
    EXPECT_EQ(decodeSearchReply(datagram, decodedHeader, data), c.accepted);
    if (c.accepted) {
      expectSameSearchData(data, sampleSearchData());
    } else {
      EXPECT_EQ(data.modelName, "untouched");
      EXPECT_EQ(decodedHeader.requestId, 0xDEADu);
    }
  }
}

TEST(ApMessageTest, LongDatagramIsReadOnlyUpTo218Bytes) {
  Bytes datagram = sampleSearchReplyBytes();
  // The 25 'F' characters fill the firmware field up to byte 218 with no NUL. The 'X' padding
  // after it must not be appended to the text.
  place(datagram, 147, std::string(25, 'F'));  // last field full, no NUL
  datagram.resize(300, 'X');
  setU16(datagram, 38, 260);

  AP_MSG_HEADER header;
  AP_SEARCH_DATA data;
  ASSERT_TRUE(decodeSearchReply(datagram, header, data));
  EXPECT_EQ(data.firmwareVersion, std::string(25, 'F'));
}

TEST(ApMessageTest, ModelNameFillingItsFieldYields33Characters) {
  Bytes datagram = sampleSearchReplyBytes();
  // The 33-character model name fills its field with no NUL, and the next field still reads on its
  // own.
  place(datagram, 0, std::string(33, 'M'));

  AP_MSG_HEADER header;
  AP_SEARCH_DATA data;
  ASSERT_TRUE(decodeSearchReply(datagram, header, data));
  EXPECT_EQ(data.modelName, std::string(33, 'M'));
  EXPECT_EQ(data.deviceIp, "198.18.0.10");
}

TEST(ApMessageTest, ShortInputsDecodeToNothing) {
  const Bytes datagram = sampleSearchReplyBytes();
  AP_MSG_HEADER header;
  // 46 bytes is the smallest input that holds a whole header.
  EXPECT_FALSE(decodeHeader(std::span(datagram).first(45), header));
  EXPECT_TRUE(decodeHeader(std::span(datagram).first(46), header));

  AP_SEARCH_DATA data;
  EXPECT_FALSE(decodeSearchReply(std::span(datagram).first(45), header, data));
  EXPECT_FALSE(decodeSearchReply({}, header, data));
  ApSearchRequest request;
  EXPECT_FALSE(decodeSearchRequest({}, request));
}

// --- Search request, device side ------------------------------------------

TEST(ApMessageTest, DeviceDecodesSearchRequest) {
  // The address text is read from a fixed 16-byte field. A 16-character address therefore has no
  // terminator, but the decode stops at the field's end.
  const ApMessage built = buildSearchRequest("198.18.0.100", 15800, kLocalMac);
  ApSearchRequest request;
  ASSERT_TRUE(decodeSearchRequest(built, request));
  EXPECT_EQ(request.localAddress, "198.18.0.100");
  EXPECT_EQ(request.replyPortText, "15800");
  EXPECT_EQ(request.header.senderMac, kLocalMac);

  // A 16-character address has no NUL; the port field after it still reads alone.
  ASSERT_TRUE(decodeSearchRequest(buildSearchRequest("198.118.100.2000", 15802, kLocalMac),
                                  request));
  EXPECT_EQ(request.localAddress, "198.118.100.2000");
  EXPECT_EQ(request.replyPortText, "15802");

  // 67 bytes is one short of the 68 the golden request uses, so it is refused. A search reply is
  // refused as a request.
  EXPECT_FALSE(decodeSearchRequest(std::span(built).first(67), request));
  EXPECT_FALSE(decodeSearchRequest(sampleSearchReplyBytes(), request));
}

// --- Command channel acceptance ---------------------------------------------

struct ChannelCase {
  const char* name;
  std::size_t length;
  std::uint32_t bodyLength;
  std::uint16_t commandLength;
  std::uint16_t commandId;
  std::uint16_t payloadLength;
  bool accepted;
};

TEST(ApMessageTest, ChannelReplyAcceptanceRule) {
  // With length 50, bodyLength may be at most 50 - 36 = 14; 0xFFFFFFFF is refused rather than
  // wrapping. commandLength must be 50 - 40 = 10, whatever bodyLength says. payloadLength must be
  // commandLength - 6, except under commandId 25, where any payload length passes but
  // commandLength is still checked.
  const std::vector<ChannelCase> cases = {
      {"consistent", 50, 14, 10, 21, 4, true},
      {"bodyLength smaller than the message", 50, 10, 10, 21, 4, true},
      {"bodyLength beyond the message", 50, 15, 10, 21, 4, false},
      {"bodyLength near 2^32", 50, 0xFFFFFFFF, 10, 21, 4, false},
      {"commandLength mismatch", 50, 14, 11, 21, 4, false},
      {"payloadLength mismatch", 50, 14, 10, 21, 5, false},
      {"payloadLength mismatch, DYNA_INFO reply", 50, 14, 10, 25, 5, true},
      {"payloadLength mismatch, DYNA_INFO request id", 50, 14, 10, 24, 5, false},
      {"commandLength mismatch, DYNA_INFO reply", 50, 14, 9, 25, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AP_MSG_HEADER h;
    h.bodyLength = c.bodyLength;
    h.commandLength = c.commandLength;
    h.commandId = c.commandId;
    h.payloadLength = c.payloadLength;
    EXPECT_EQ(isAcceptedChannelReply(c.length, h), c.accepted);
  }
}

// --- Length-prefixed texts ----------------------------------------------------

struct TextCase {
  const char* name;
  Bytes payload;
  std::size_t start;
  std::optional<std::string> expected;
  std::size_t endPosition;
};

TEST(ApMessageTest, ReadLengthPrefixedText) {
  // A two-byte big-endian length is followed by that many bytes. A zero length yields nothing but
  // still moves past the prefix. A short body moves past the prefix only. When fewer than two
  // bytes remain, or the start is past the end, the position stays put. NUL bytes stay inside the
  // text.
  const std::vector<TextCase> cases = {
      {"text", concat({{0x00, 0x02}, text("ab"), text("zz")}), 0, "ab", 4},
      {"text at an offset", concat({text("??"), {0x00, 0x01}, text("c")}), 2, "c", 5},
      {"zero length consumes two bytes", {0x00, 0x00, 'a'}, 0, std::nullopt, 2},
      {"fewer bytes than announced", concat({{0x00, 0x05}, text("abcd")}), 0, std::nullopt, 2},
      {"lone length byte", {0x00}, 0, std::nullopt, 0},
      {"nothing left", {0x00, 0x01, 'a'}, 3, std::nullopt, 3},
      {"position past the end", {0x00, 0x01, 'a'}, 9, std::nullopt, 9},
      {"empty payload", {}, 0, std::nullopt, 0},
      {"embedded NUL kept", {0x00, 0x03, 'a', 0x00, 'b'}, 0, std::string("a\0b", 3), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t position = c.start;
    EXPECT_EQ(readLengthPrefixedText(c.payload, position), c.expected);
    EXPECT_EQ(position, c.endPosition);
  }
}

TEST(ApMessageTest, LengthPrefixedTextsRoundTripUpToTheLargestLength) {
  const std::string largest(0xFFFF, 'L');
  ApMessage payload;
  appendLengthPrefixedText(payload, "section");
  appendLengthPrefixedText(payload, largest);
  // 0x10000 characters do not fit the 16-bit prefix, so the text is cut to 65535. The three reads
  // then end exactly at the buffer's end, and a fourth read returns nothing.
  appendLengthPrefixedText(payload, std::string(0x10000, 'C'));  // cut to 65535

  std::size_t position = 0;
  EXPECT_EQ(readLengthPrefixedText(payload, position), "section");
  EXPECT_EQ(readLengthPrefixedText(payload, position), largest);
  EXPECT_EQ(readLengthPrefixedText(payload, position), std::string(0xFFFF, 'C'));
  EXPECT_EQ(position, payload.size());
  EXPECT_EQ(readLengthPrefixedText(payload, position), std::nullopt);
}

}  // namespace
