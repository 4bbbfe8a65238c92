// The locate dialog's rules without a device: what start queues, the
// "Connection timeout." tick, and what closing the dialog sends.

#include <gtest/gtest.h>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "operations/LocateController.h"
#include "support/DeviceReplies.h"
#include "support/FakeDeviceWorker.h"
#include "support/RecordingMessageSink.h"

namespace {

using testing_support::FakeDeviceWorker;
using testing_support::fakeStartOrWake;
using testing_support::fakeWorkerOf;
using testing_support::RecordingMessageSink;

const std::string kMac = "00-90-E8-00-00-01";

class LocateControllerTest : public ::testing::Test {
 protected:
  LocateControllerTest() {
    manager_.replyIntake(device_replies::reply(kMac, "198.18.1.10"), device_replies::header(1, 1), 0);
    record_ = manager_.find(kMac, DeviceTableId::main);
  }

  TcpClient& channel() { return *record_->channel; }

  SearchManager manager_;
  ZIVDevice* record_ = nullptr;
  RecordingMessageSink messages_;
};

TEST_F(LocateControllerTest, StartQueuesTheSignalWithLoginAndKeepsTheChannelOpen) {
  LocateController locate(*record_, manager_, fakeStartOrWake(false));
  EXPECT_EQ(locate.modelName(), "ZIV-AP-5200");
  EXPECT_EQ(locate.deviceIp(), "198.18.1.10");
  EXPECT_EQ(locate.macAddr(), kMac);
  EXPECT_EQ(locate.netMask(), "255.255.255.0");

  locate.start();
  ASSERT_NE(record_->channel, nullptr);  // made for a record that had none
  EXPECT_TRUE(channel().keepOpen);
  EXPECT_TRUE(locate.startRequest().has_value());
  EXPECT_EQ(channel().priorityQueueSize(), 1u);  // the hello of its login
  EXPECT_EQ(channel().normalQueueSize(), 1u);
  EXPECT_FALSE(locate.threadExistedBefore());
  EXPECT_EQ(fakeWorkerOf(*record_).wakes, 1);
  EXPECT_TRUE(locate.timerRunning());
}

TEST_F(LocateControllerTest, AFailedConnectionWarnsOnceAndTheDialogStaysUntilOk) {
  LocateController locate(*record_, manager_, fakeStartOrWake(true));
  locate.start();
  for (int tick = 0; tick < 3; ++tick) locate.tick(messages_);
  EXPECT_EQ(messages_.warnings, std::vector<std::string>{"Connection timeout."});
  EXPECT_FALSE(locate.timerRunning());
  EXPECT_FALSE(locate.closed());
  locate.ok();
  EXPECT_TRUE(locate.closed());
}

TEST_F(LocateControllerTest, AWorkingConnectionKeepsTheTimerRunningWithoutAWord) {
  LocateController locate(*record_, manager_, fakeStartOrWake(false));
  locate.start();
  for (int tick = 0; tick < 5; ++tick) locate.tick(messages_);
  EXPECT_TRUE(messages_.all.empty());
  EXPECT_TRUE(locate.timerRunning());
}

// Closing sends the stop only when the device thread existed before the
// start and its connection did not fail; otherwise the channel is only
// released, and a start that never went out does not wait for the next
// connection.
TEST_F(LocateControllerTest, ClosingSendsTheStopOnlyForAnEarlierThreadThatConnected) {
  struct Case {
    bool threadBefore;
    bool connectFails;
    bool stopSent;
    std::size_t queuedAfter;  // normal queue: the start, and the stop when sent
  };
  const Case cases[] = {
      {true, false, true, 2},
      {true, true, false, 0},
      {false, false, false, 1},
      {false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "thread before " << c.threadBefore << ", connect fails " << c.connectFails);
    SearchManager manager;
    manager.replyIntake(device_replies::reply(kMac, "198.18.1.10"), device_replies::header(1, 1), 0);
    ZIVDevice& record = *manager.find(kMac, DeviceTableId::main);
    if (c.threadBefore) fakeWorkerOf(record);
    LocateController locate(record, manager, fakeStartOrWake(c.connectFails));
    locate.start();
    EXPECT_EQ(locate.threadExistedBefore(), c.threadBefore);
    locate.ok();
    locate.finish();
    EXPECT_EQ(locate.stopRequest().has_value(), c.stopSent);
    EXPECT_FALSE(record.channel->keepOpen);
    EXPECT_EQ(record.channel->normalQueueSize(), c.queuedAfter);
  }
}

TEST_F(LocateControllerTest, FinishingTwiceSendsOneStop) {
  fakeWorkerOf(*record_);
  LocateController locate(*record_, manager_, fakeStartOrWake(false));
  locate.start();
  locate.finish();
  locate.finish();
  EXPECT_EQ(channel().normalQueueSize(), 2u);
}

}  // namespace
