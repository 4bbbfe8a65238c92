// The reply handlers acting on a record, driven with reply messages on an
// unconnected channel (no network).

#include <gtest/gtest.h>

#include "device/DeviceSettings.h"
#include "device/KnownLabels.h"
#include "device/LastGoodPasswords.h"
#include "device/ReplyHandlers.h"
#include "device/ZIVDevice.h"

namespace {

// Builds a reply the way a device would. A header for the group and command is sized to the
// payload, the payload is copied right after the AP_HEADER_SIZE header bytes, and then the item
// count and request id are written in. Handlers file their result under that request id.
ApMessage reply(std::uint16_t group, std::uint16_t commandId, std::uint32_t requestId,
                const std::vector<std::uint8_t>& payload, std::uint16_t itemCount = 1) {
  ApMessage message;
  buildHeader(message, ApOperation::reply, group, commandId, payload.size());
  std::copy(payload.begin(), payload.end(), message.begin() + AP_HEADER_SIZE);
  writeItemCount(message, itemCount);
  writeRequestId(message, requestId);
  return message;
}

// One item of a set reply: four length-prefixed texts, namely the section, the key, an empty third
// field and the error text.
std::vector<std::uint8_t> setItem(const std::string& section, const std::string& key, const std::string& error) {
  ApMessage bytes;
  appendLengthPrefixedText(bytes, section);
  appendLengthPrefixedText(bytes, key);
  appendLengthPrefixedText(bytes, "");
  appendLengthPrefixedText(bytes, error);
  return bytes;
}

// Writes each value high byte first, so 26 becomes 0x00 0x1A.
void appendU16s(ApMessage& bytes, std::initializer_list<std::uint16_t> values) {
  for (std::uint16_t value : values) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
}

class ReplyHandlersTest : public ::testing::Test {
 protected:
  // table_ is built from passwords_ and labels_, which are declared before it and so already
  // exist. channel_ is never connected, and pointing its device at record_ is what lets the
  // handlers change the record.
  ReplyHandlersTest()
      : table_(makeDeviceReplyHandlers(passwords_, labels_)), channel_("127.0.0.1", 5801, table_, settings_) {
    record_.macAddr = "00-1C-5A-00-00-01";
    channel_.device = &record_;
  }

  // Decodes the header, looks the handler up by group and command, and calls it with the channel.
  // A failed ASSERT here ends only this helper, not the calling test.
  void deliver(const ApMessage& message) {
    AP_MSG_HEADER header;
    ASSERT_TRUE(decodeHeader(message, header));
    const ReplyHandler* handler = table_.find(header.group, header.commandId);
    ASSERT_NE(handler, nullptr);
    (*handler)(header, message, channel_);
  }

  LastGoodPasswords passwords_;
  KnownLabels labels_;
  ReplyHandlerTable table_;
  DeviceSettings settings_;
  ZIVDevice record_;
  TcpClient channel_;
};

TEST_F(ReplyHandlersTest, SetReplyStores255OnlyWhenItAddsAnError) {
  // A new error stores status 255 under request 7 and files the text under "netDev1|ipv4Addr". An
  // empty reply with an item count of 0 also gives status 0.
  const ApMessage withError = reply(ApGroup::set, ApCommand::setReply, 7, setItem("netDev1", "ipv4Addr", "bad"));
  deliver(withError);
  ASSERT_TRUE(channel_.result(7));
  EXPECT_EQ(channel_.result(7)->status, 255);
  EXPECT_EQ(channel_.result(7)->command, ApCommand::setReply);
  EXPECT_EQ(record_.setErrors.at("netDev1|ipv4Addr"), "bad");

  // The same error again replaces the text: the count stays, status 0.
  deliver(reply(ApGroup::set, ApCommand::setReply, 8, setItem("netDev1", "ipv4Addr", "worse")));
  EXPECT_EQ(channel_.result(8)->status, 0);
  EXPECT_EQ(record_.setErrors.at("netDev1|ipv4Addr"), "worse");

  deliver(reply(ApGroup::set, ApCommand::setReply, 9, {}, 0));
  EXPECT_EQ(channel_.result(9)->status, 0);
}

TEST_F(ReplyHandlersTest, RefusedLoginLocksTheRecordAndDropsWhatNeededTheLogin) {
  channel_.enqueue(buildQuery({}, {}, {{"netDev1", "ipv4Addr"}}), false, true);
  channel_.enqueue(buildDynaInfo({}, {}), true, false);
  // A login reply byte of 1 refuses the login. loginState becomes 2, one queued request is
  // dropped, the channel is left ready, and no password is stored for the MAC.
  deliver(reply(ApGroup::login, ApCommand::loginReply, 0, {1}));
  EXPECT_EQ(record_.loginState, 2);
  EXPECT_EQ(channel_.normalQueueSize(), 1u);  // the information request stays
  EXPECT_EQ(channel_.priorityQueueSize(), 0u);
  EXPECT_TRUE(channel_.ready);
  EXPECT_FALSE(passwords_.find(record_.macAddr));
}

TEST_F(ReplyHandlersTest, AcceptedLoginRemembersThePasswordThatWorked) {
  record_.password = "s3cret";
  // A byte of 0 accepts the login. loginState becomes 1 and the record's password is stored under
  // its MAC, where the challenge test below finds it.
  deliver(reply(ApGroup::login, ApCommand::loginReply, 0, {0}));
  EXPECT_EQ(record_.loginState, 1);
  EXPECT_EQ(passwords_.find(record_.macAddr), "s3cret");
  EXPECT_TRUE(channel_.ready);  // nothing was waiting for this login
}

TEST_F(ReplyHandlersTest, ChallengeIsAnsweredWithTheLastGoodPassword) {
  passwords_.store(record_.macAddr, "remembered");
  record_.password = "from-the-list";
  // The password stored for the MAC wins over the record's own and is written into the record.
  deliver(reply(ApGroup::login, ApCommand::helloReply, 0, {0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(record_.password, "remembered");
  // The LOGIN went to the priority queue and was taken at once (the send
  // itself fails quietly without a connection).
  EXPECT_EQ(channel_.priorityQueueSize(), 0u);
}

TEST_F(ReplyHandlersTest, DynamicInformationFillsThePageTheInfoMapAndTheLabels) {
  // Each length-prefixed text is followed by big-endian 16-bit fields, ending with the item name
  // and its value. The multi-line value must be kept whole in the info map, and the label entry
  // for SSID must come out as 30.
  ApMessage page;
  appendLengthPrefixedText(page, "Status");
  appendU16s(page, {26, 0, 0});  // tab
  appendLengthPrefixedText(page, "Overview");
  appendU16s(page, {27, 0, 0, 0});  // group of kind 0
  appendLengthPrefixedText(page, "Radio");
  appendU16s(page, {28, 1, 0, 7});  // one item of kind 7
  appendLengthPrefixedText(page, "SSID");
  appendLengthPrefixedText(page, "plant\noffice");
  deliver(reply(ApGroup::query, ApCommand::dynaInfoReply, 3, page));
  EXPECT_EQ(record_.dynaInfo.title, "Status");
  EXPECT_EQ(record_.infoMapCopy().at("SSID"), "plant\noffice");
  EXPECT_EQ(labels_.copy().at("SSID"), 5 + 25);
  EXPECT_TRUE(channel_.result(3).has_value());
}

TEST_F(ReplyHandlersTest, HandlersLeaveARecordAloneOnceTheChannelLetGoOfIt) {
  // With no device on the channel, each handler drops its reply. The record keeps loginState 0 and
  // no set errors, and no result is filed for request 5.
  channel_.device = nullptr;
  deliver(reply(ApGroup::login, ApCommand::loginReply, 0, {1}));
  deliver(reply(ApGroup::set, ApCommand::setReply, 5, setItem("a", "b", "c")));
  EXPECT_EQ(record_.loginState, 0);
  EXPECT_TRUE(record_.setErrors.empty());
  EXPECT_FALSE(channel_.result(5));
}

}  // namespace
