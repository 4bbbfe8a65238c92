// The UDP threads against the device simulator: what a search would see.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "discovery/TUdpServer.h"
#include "support/NetnsLab.h"
#include "support/RecordingHandler.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;
using testing_support::NetnsLab;
using testing_support::RecordingHandler;

namespace {

class SimSearchTest : public testing_support::TwoHostTest {
 protected:
  // Both threads listen on their own utility ports; receiving is turned off on the sending thread
  // after it starts, so it only sends the search requests.
  void startThreads() {
    startUdpThread(receiving_, ApPort::utilityReceiving, "receiving", 0);
    startUdpThread(sending_, ApPort::utilitySending, "sending", 0);
    sending_.receiveEnabled = 0;
  }

  // Keyed by MAC text, so a device heard twice (by unicast and by broadcast answer) counts once;
  // its later reply overwrites the earlier one.
  std::map<std::string, AP_SEARCH_DATA> devicesFound() {
    std::map<std::string, AP_SEARCH_DATA> found;
    for (const auto& reply : handler_.replies()) found[reply.data.macAddr] = reply.data;
    return found;
  }

  RecordingHandler handler_;
  TUdpServer receiving_{handler_};
  TUdpServer sending_{handler_};
};

TEST_F(SimSearchTest, BroadcastSearchHearsUnicastAndBroadcastAnswersOfEveryDevice) {
  startSim({"--count", "20", "--net", "198.18.1.0/24", "--broadcast-every", "2", "--model",
            "ZIV-W5200", "--firmware", "V2.1.0 build 7"});
  startThreads();
  // Searching starts with update(1) and stops with update(0) once enough replies are in.
  sending_.update(1);
  ASSERT_TRUE(handler_.waitForReplies(20, 20s));
  sending_.update(0);

  const auto found = devicesFound();
  ASSERT_EQ(found.size(), 20u);
  const AP_SEARCH_DATA& first = found.at("00-1C-5A-00-00-01");
  EXPECT_EQ(first.deviceIp, "198.18.1.1");
  EXPECT_EQ(first.modelName, "ZIV-W5200");
  EXPECT_EQ(first.firmwareVersion, "V2.1.0 build 7");
  EXPECT_EQ(first.utilityIp, "198.18.0.1");  // echoed from our request
  // MAC suffix 14 is hex for 20, so the twentieth device has the twentieth host address, .20.
  EXPECT_EQ(found.at("00-1C-5A-00-00-14").deviceIp, "198.18.1.20");
  for (const auto& reply : handler_.replies()) {
    EXPECT_EQ(reply.searchMode, 0);
    // Each reply's header names its sender by the same MAC that the payload gives as text.
    EXPECT_EQ(reply.header.senderMac, *platform::parseMacText(reply.data.macAddr));
  }
}

TEST_F(SimSearchTest, DirectedModesAskOnlyTheirTargets) {
  startSim({"--count", "10", "--net", "198.18.1.0/24"});
  startThreads();

  // One address.
  sending_.searchMode = 1;
  sending_.setTargetAddress("198.18.1.4");
  // The receiving thread's mode is set to match, and replies carry it, as the mode checks below
  // expect.
  receiving_.searchMode = 1;
  sending_.update(1);
  ASSERT_TRUE(handler_.waitForReplies(1, 10s));
  sending_.update(0);
  EXPECT_EQ(handler_.replies().front().data.macAddr, "00-1C-5A-00-00-04");
  EXPECT_EQ(handler_.replies().front().searchMode, 1);

  // An address list: listSent once the whole list has gone out.
  sending_.searchMode = 2;
  receiving_.searchMode = 2;
  sending_.setTargetList({"198.18.1.7", "198.18.1.8", "198.18.1.9"});
  sending_.update(1);
  // listSent turns nonzero only after the whole list has gone out.
  testing_support::waitUntil([&] { return sending_.listSent != 0; }, 10s);
  EXPECT_EQ(sending_.listSent, 1);
  // Four replies: the one from the single-address search plus the three listed devices.
  ASSERT_TRUE(handler_.waitForReplies(4, 10s));
  sending_.update(0);
  std::set<std::string> listed;
  for (const auto& reply : handler_.replies()) {
    // Only mode-2 replies are kept, which leaves out the earlier single-address answer.
    if (reply.searchMode == 2) listed.insert(reply.data.macAddr);
  }
  EXPECT_EQ(listed, (std::set<std::string>{"00-1C-5A-00-00-07", "00-1C-5A-00-00-08", "00-1C-5A-00-00-09"}));
}

TEST_F(SimSearchTest, SimulatorLogDatagramArrivesOnTheLoggingThread) {
  TUdpServer logging(handler_);
  startUdpThread(logging, ApPort::utilityLog, "logging", 1);
  const std::string text = "<13>Oct 08 10:00:00 host INFO:link up";
  // The simulator sends the text from the device namespace to the utility's address; it must
  // arrive unchanged.
  ASSERT_EQ(lab_.exec(devices_, {ZIV_SIM_PATH, "send-log", "--to", "198.18.0.1", "--text", text}), 0);
  ASSERT_TRUE(handler_.waitForLogs(1, 10s));
  EXPECT_EQ(handler_.logs().front(), text);
}

}  // namespace
