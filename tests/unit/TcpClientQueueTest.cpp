// The channel's queues and request ids, without a connection.
#include "device/TcpClient.h"

#include <gtest/gtest.h>

#include "device/DeviceSettings.h"
#include "device/ZIVDevice.h"

namespace {

using Ids = std::vector<std::uint32_t>;

// kUtility is the sender and kDevice the target of every message built below.
const MacAddress kUtility{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const MacAddress kDevice{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};

ApMessage query() { return buildQuery(kUtility, kDevice, {{"board", "modelName"}}); }
ApMessage dynaInfo() { return buildDynaInfo(kUtility, kDevice); }
ApMessage hello() { return buildHello(kUtility, kDevice); }

// handlers_ and settings_ are declared before channel_, which is built with them, so they are
// constructed first.
class TcpClientQueueTest : public ::testing::Test {
 protected:
  ReplyHandlerTable handlers_;
  DeviceSettings settings_;
  TcpClient channel_{"198.18.0.2", ApPort::deviceCommand, handlers_, settings_};
};

TEST_F(TcpClientQueueTest, IdsCountFromZeroAndARequestWithLoginTakesTwo) {
  // Each enqueue returns the id it gave. A message whose third flag is false gets one id and goes
  // to the normal queue.
  EXPECT_EQ(channel_.enqueue(dynaInfo(), true, false), 0u);
  EXPECT_EQ(channel_.enqueue(dynaInfo(), true, false), 1u);
  // The request keeps the id it was given; its hello takes the next one.
  EXPECT_EQ(channel_.enqueue(query(), false, true), 2u);
  EXPECT_EQ(channel_.nextRequestId(), 4u);
  EXPECT_EQ(channel_.outstandingIds(), (Ids{0, 1, 2, 3}));
  EXPECT_EQ(channel_.priorityQueueSize(), 1u);
  EXPECT_EQ(channel_.normalQueueSize(), 3u);
}

TEST_F(TcpClientQueueTest, LoginGroupMessagesGoToThePriorityQueueWithoutAHelloOfTheirOwn) {
  // A hello or login with the third flag true gets one id only, and both go to the priority queue.
  EXPECT_EQ(channel_.enqueue(hello(), false, true), 0u);
  const std::array<std::uint8_t, 16> digest{};
  EXPECT_EQ(channel_.enqueue(buildLogin(kUtility, kDevice, digest), false, true), 1u);
  EXPECT_EQ(channel_.nextRequestId(), 2u);
  EXPECT_EQ(channel_.priorityQueueSize(), 2u);
  EXPECT_EQ(channel_.normalQueueSize(), 0u);
}

TEST_F(TcpClientQueueTest, PurgeKeepsOnlyRequestsThatNeedNoLogin) {
  // The plain hello at 3 is dropped too, even with the third flag false, so only dynaInfo's id 2
  // is left.
  channel_.enqueue(query(), false, true);     // 0, its hello 1
  channel_.enqueue(dynaInfo(), true, false);  // 2
  channel_.enqueue(hello(), false, false);    // 3
  channel_.enqueue(buildSet(kUtility, kDevice, {{"netDev1", "ipv4Addr", "198.18.0.9"}}), false, true);  // 4, 5
  channel_.purge();
  EXPECT_EQ(channel_.normalQueueSize(), 1u);
  EXPECT_EQ(channel_.priorityQueueSize(), 0u);
  EXPECT_EQ(channel_.outstandingIds(), (Ids{2}));
  EXPECT_EQ(channel_.nextRequestId(), 6u);  // ids are never given twice
}

TEST_F(TcpClientQueueTest, RunWithoutAConnectionEndsAtOnceAndDiscardsTheQueues) {
  ZIVDevice record;
  // linkState starts at 2 so the test can see that run resets it to 0 when it ends.
  record.linkState = 2;
  channel_.device = &record;
  channel_.enqueue(query(), false, true);
  channel_.keepOpen = true;
  // With no connection, run returns at once even with keepOpen set. It marks loopFinished, empties
  // both queues and the outstanding ids, and sets linkState to 0.
  channel_.run();
  EXPECT_TRUE(channel_.loopFinished);
  // The end leaves `stop` alone: a stop there would cancel the pass that a
  // wake during the loop asked for.
  EXPECT_FALSE(channel_.stop);
  EXPECT_EQ(channel_.normalQueueSize(), 0u);
  EXPECT_EQ(channel_.priorityQueueSize(), 0u);
  EXPECT_TRUE(channel_.outstandingIds().empty());
  EXPECT_EQ(record.linkState, 0);
}

}  // namespace
