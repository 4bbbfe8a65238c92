/*
 * Feeds byte streams into ChannelStreamAssembler and drains them through next, which yields one
 * whole message with its header, or needMore while only part of a message is held, or dropped when
 * a length field breaks a rule. Test replies are built with buildHeader and writeRequestId and
 * then spoiled in place at fixed big-endian offsets: 4 for the four-byte body length, 38 for the
 * command length and 44 for the payload length. The parameterised cases cover whole, back-to-back,
 * partial, oversized and malformed streams. The remaining tests split replies at every byte and
 * check that after a drop the next bytes start a new message.
 */
#include "protocol/ChannelStreamAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Step = ChannelStreamAssembler::Step;

// A reply as a device sends it: n payload bytes, every length field right.
Bytes reply(std::uint16_t group, std::uint16_t commandId, std::uint32_t requestId, std::size_t n) {
  // Writing past AP_HEADER_SIZE relies on buildHeader having sized the message to header plus n;
  // payload bytes count 0, 1, 2 and wrap after 255.
  Bytes message;
  buildHeader(message, ApOperation::reply, group, commandId, n);
  writeRequestId(message, requestId);
  for (std::size_t i = 0; i < n; ++i) message[AP_HEADER_SIZE + i] = static_cast<std::uint8_t>(i);
  return message;
}

// A dynamic-information reply of `total` bytes whose payloadLength says 0:
// only this reply is exempt from the payloadLength rule.
Bytes dynaReply(std::size_t total) {
  // The total includes the header, so dynaReply(3072) carries 3072 minus AP_HEADER_SIZE payload
  // bytes, with every other length field still right.
  Bytes message = reply(ApGroup::query, ApCommand::dynaInfoReply, 0, total - AP_HEADER_SIZE);
  message[44] = 0;
  message[45] = 0;
  return message;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// n must not exceed the size of bytes.
Bytes prefix(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); }

void setU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

void setU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  // Writes the most significant byte first: the value 9 at offset 4 becomes 00 00 00 09.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

struct Drained {
  std::vector<Bytes> messages;
  std::vector<std::uint32_t> requestIds;
  Step last = Step::needMore;
};

// Takes every message the assembler has ready, up to the first non-message.
Drained drain(ChannelStreamAssembler& assembler) {
  Drained drained;
  AP_MSG_HEADER header;
  Bytes message;
  // The loop stops at needMore or dropped, and last keeps which one, so tests can tell a partial
  // message from a broken one.
  while ((drained.last = assembler.next(header, message)) == Step::message) {
    drained.messages.push_back(message);
    drained.requestIds.push_back(header.requestId);
  }
  return drained;
}

struct StreamCase {
  std::string name;
  Bytes stream;
  std::vector<std::uint32_t> requestIds;  // of the messages handed out, in order
  Step last;
  std::size_t leftBuffered;
};

class StreamShapes : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamShapes, HandsOutWhatTheStreamHolds) {
  const StreamCase& c = GetParam();
  ChannelStreamAssembler assembler;
  // The whole stream goes in with one append; leftBuffered is what the assembler still holds after
  // draining.
  assembler.append(c.stream);
  const Drained drained = drain(assembler);
  EXPECT_EQ(drained.requestIds, c.requestIds);
  EXPECT_EQ(drained.last, c.last);
  EXPECT_EQ(assembler.buffered(), c.leftBuffered);
}

Bytes withCommandLength(Bytes message, std::uint16_t value) {
  setU16(message, 38, value);
  return message;
}

Bytes withPayloadLength(Bytes message, std::uint16_t value) {
  setU16(message, 44, value);
  return message;
}

Bytes withBodyLength(Bytes message, std::uint32_t value) {
  setU32(message, 4, value);
  return message;
}

// Request ids 7 and 8 identify the two replies in the drained order; their payloads are 20 bytes
// and 1 byte.
const Bytes kQueryReply = reply(ApGroup::query, ApCommand::queryReply, 7, 20);
const Bytes kLoginReply = reply(ApGroup::login, ApCommand::loginReply, 8, 1);

// The cases show that 3072 bytes are accepted and 3073 dropped, and that the first 8 bytes,
// through the body length, are enough to judge the size. Seven bytes cannot be judged, so they
// stay buffered. Garbage placed before a reply drops the reply with it, leaving nothing buffered,
// while a reply placed before garbage still comes out first.
INSTANTIATE_TEST_SUITE_P(
    ChannelStreamAssembler, StreamShapes,
    ::testing::Values(
        StreamCase{"OneWholeReply", kQueryReply, {7}, Step::needMore, 0},
        StreamCase{"TwoRepliesBackToBackInOrder", concat({kQueryReply, kLoginReply}), {7, 8}, Step::needMore, 0},
        StreamCase{"ReplyThenTheStartOfTheNext",
                   concat({kQueryReply, prefix(kLoginReply, 30)}),
                   {7}, Step::needMore, 30},
        StreamCase{"HeaderOnlyReply", reply(ApGroup::query, ApCommand::locateReply, 3, 0), {3}, Step::needMore, 0},
        StreamCase{"DynaReply3072IsAccepted", dynaReply(3072), {0}, Step::needMore, 0},
        StreamCase{"DynaReply3073IsDropped", dynaReply(3073), {}, Step::dropped, 0},
        StreamCase{"OversizeIsJudgedFromItsLengthField", prefix(dynaReply(3073), 8), {}, Step::dropped, 0},
        StreamCase{"CommandLengthWrong", withCommandLength(kQueryReply, 25), {}, Step::dropped, 0},
        StreamCase{"PayloadLengthWrongOutsideDynaReply", withPayloadLength(kQueryReply, 19), {}, Step::dropped, 0},
        StreamCase{"DynaReplyPayloadLengthNotChecked", withPayloadLength(dynaReply(100), 4000), {0}, Step::needMore, 0},
        StreamCase{"BodyLengthBelowAHeader", withBodyLength(kQueryReply, 9), {}, Step::dropped, 0},
        StreamCase{"BodyLengthHuge", withBodyLength(kQueryReply, 0xFFFFFFFF), {}, Step::dropped, 0},
        StreamCase{"ReplyThenGarbageDropsOnlyTheGarbage", concat({kQueryReply, Bytes(46, 0xFF)}), {7}, Step::dropped, 0},
        StreamCase{"GarbageFirstTakesTheReplyBehindIt", concat({Bytes(46, 0xFF), kQueryReply}), {}, Step::dropped, 0},
        StreamCase{"SevenBytesAreNotEnoughToJudge", Bytes(7, 0xFF), {}, Step::needMore, 7}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(ChannelStreamAssembler, AReplySplitAtAnyPointComesOutWholeOnceItsLastByteArrived) {
  const Bytes stream = concat({kQueryReply, kLoginReply});
  // Cuts fall at every position inside the first reply; nothing may come out until the rest
  // arrives, and then both replies must come out whole and in order.
  for (std::size_t cut = 1; cut < kQueryReply.size(); ++cut) {
    ChannelStreamAssembler assembler;
    assembler.append(std::span(stream).first(cut));
    Drained first = drain(assembler);
    ASSERT_TRUE(first.messages.empty()) << "cut at " << cut;
    ASSERT_EQ(first.last, Step::needMore) << "cut at " << cut;

    assembler.append(std::span(stream).subspan(cut));
    Drained rest = drain(assembler);
    ASSERT_EQ(rest.messages.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(rest.messages[0], kQueryReply);
    EXPECT_EQ(rest.messages[1], kLoginReply);
  }
}

TEST(ChannelStreamAssembler, AMessageByteByByteIsHandedOutOnceAndWhole) {
  const Bytes message = dynaReply(3072);
  ChannelStreamAssembler assembler;
  int handedOut = 0;
  // Sent one byte at a time, the message must never be dropped partway through and must come out
  // exactly once, on its last byte.
  for (std::size_t i = 0; i < message.size(); ++i) {
    assembler.append(std::span(message).subspan(i, 1));
    const Drained drained = drain(assembler);
    ASSERT_NE(drained.last, Step::dropped) << "at byte " << i;
    if (!drained.messages.empty()) {
      EXPECT_EQ(i, message.size() - 1);
      EXPECT_EQ(drained.messages.front(), message);
      ++handedOut;
    }
  }
  EXPECT_EQ(handedOut, 1);
}

TEST(ChannelStreamAssembler, AfterADropTheNextBytesStartAFreshMessage) {
  ChannelStreamAssembler assembler;
  // A command length of 0 makes the query reply drop; the login reply appended afterwards then
  // comes out alone, so nothing from the dropped message stays buffered.
  assembler.append(withCommandLength(kQueryReply, 0));
  EXPECT_EQ(drain(assembler).last, Step::dropped);
  assembler.append(kLoginReply);
  EXPECT_EQ(drain(assembler).requestIds, std::vector<std::uint32_t>{8});
}

}  // namespace
