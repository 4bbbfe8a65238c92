// The single-device IP dialog without a window or a network: the fields it
// opens with, what OK sends in each mode, and the wait and the question
// that follow. A device "answers" when the test stores a result on its
// channel.

#include "operations/AssignIpController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"

namespace {

using testing_support::RecordingMessageSink;
using IpConfig = AssignIpController::IpConfig;

// Flattens each pair into "section|key=value", so a whole set list compares as one vector of
// strings and the order of the keys is checked along with the values.
std::vector<std::string> texts(const std::vector<AP_SET_INFO_PAIR>& pairs) {
  std::vector<std::string> out;
  for (const AP_SET_INFO_PAIR& pair : pairs) out.push_back(pair.section + "|" + pair.key + "=" + pair.value);
  return out;
}

class AssignIpControllerTest : public ::testing::Test {
 protected:
  // Registers one device the way a search reply would, then keeps record_ pointing at the entry
  // manager_ holds for that MAC; every test reads and writes the device through that pointer.
  AssignIpControllerTest() {
    manager_.replyIntake(device_replies::reply("00-90-E8-00-00-01", "198.18.1.1"), device_replies::header(1, 1), 0);
    record_ = manager_.find("00-90-E8-00-00-01", DeviceTableId::main);
    record_->loginState = 1;
  }

  // Replaces, rather than merges, whatever an earlier case stored, which lets the loops below call
  // it once per case without values leaking between cases.
  void queried(const std::map<std::string, std::string>& values) {
    platform::LockWithEntryCounter::Guard guard(record_->resultsLock);
    record_->queryValues = values;
  }

  // Each call builds a fresh controller on the same record; the wake callback only counts, and the
  // OK test expects exactly one wake per OK.
  AssignIpController dialog() {
    return AssignIpController(*record_, manager_, [this](ZIVDevice&) { ++wakes_; });
  }

  SearchManager manager_;
  ZIVDevice* record_ = nullptr;
  int wakes_ = 0;
};

const std::map<std::string, std::string> kStaticDevice = {
    {"netDev1|ipv4Addr", "198.18.1.1"}, {"netDev1|ipv4Mask", "255.255.0.0"},
    {"netDev1|ipv4GateWay", ""},        {"netDev1|ipv4dns1", "198.18.0.53"},
    {"netDev1|ipv4dns2", "0.0.0.0"},    {"netDev1|dhcp", "DISABLE"},
};

TEST_F(AssignIpControllerTest, OpensWithTheQueriedValuesAndTheirMode) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;
    IpConfig config;
    std::string address;
    std::string gateway;
  };
  std::map<std::string, std::string> dhcpDevice = kStaticDevice;
  dhcpDevice["netDev1|dhcp"] = "ENABLE";
  const Case cases[] = {
      {"static", kStaticDevice, IpConfig::staticIp, "198.18.1.1", ""},
      {"DHCP", dhcpDevice, IpConfig::dhcp, "198.18.1.1", ""},
      {"never queried", {}, IpConfig::dhcp, "0.0.0.0", "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queried(c.values);
    AssignIpController assign = dialog();
    assign.formShow();
    EXPECT_EQ(assign.ipConfig(), c.config);
    EXPECT_EQ(assign.addressFieldsEnabled(), c.config == IpConfig::staticIp);
    EXPECT_EQ(assign.fields.address, c.address);
    EXPECT_EQ(assign.fields.gateway, c.gateway);
  }
}

// The command line shows no fields: a key the query did not bring takes the
// search reply's value rather than going out as 0.0.0.0; a queried one stays.
TEST_F(AssignIpControllerTest, UnqueriedFieldsTakeTheSearchRepliesValues) {
  {
    platform::LockWithEntryCounter::Guard info(record_->infoLock);
    record_->netMask = "255.255.0.0";
    record_->gateway = "198.18.0.254";
    record_->dns1 = "198.18.0.53";
    record_->dns2 = "198.18.0.54";
  }
  queried({{"netDev1|ipv4Addr", "198.18.1.1"}, {"netDev1|ipv4dns1", "198.18.9.9"}, {"netDev1|dhcp", "DISABLE"}});
  AssignIpController assign = dialog();
  assign.formShow();
  EXPECT_EQ(assign.fields.mask, "0.0.0.0");  // what the dialog shows
  assign.takeUnqueriedFromSearchReply();
  EXPECT_EQ(assign.fields.mask, "255.255.0.0");
  EXPECT_EQ(assign.fields.gateway, "198.18.0.254");
  EXPECT_EQ(assign.fields.dns1, "198.18.9.9");
  EXPECT_EQ(assign.fields.dns2, "198.18.0.54");
}

TEST_F(AssignIpControllerTest, SendsAllSixKeysInOrderInBothModes) {
  queried(kStaticDevice);
  AssignIpController assign = dialog();
  assign.formShow();
  // Only the address is edited; the other five keys must come out as the query gave them, in the
  // fixed order ending with dhcp.
  assign.fields.address = "198.18.2.9";
  EXPECT_EQ(texts(assign.setList()),
            (std::vector<std::string>{"netDev1|ipv4Addr=198.18.2.9", "netDev1|ipv4Mask=255.255.0.0",
                                      "netDev1|ipv4GateWay=", "netDev1|ipv4dns1=198.18.0.53",
                                      "netDev1|ipv4dns2=0.0.0.0", "netDev1|dhcp=DISABLE"}));
  // DHCP still sends the address fields as shown.
  assign.ipConfigSelect(IpConfig::dhcp);
  // With DHCP selected the fields are disabled, yet the list still has six entries: the edited
  // address first and dhcp flipped to ENABLE last.
  EXPECT_FALSE(assign.addressFieldsEnabled());
  const auto dhcp = texts(assign.setList());
  ASSERT_EQ(dhcp.size(), 6u);
  EXPECT_EQ(dhcp.front(), "netDev1|ipv4Addr=198.18.2.9");
  EXPECT_EQ(dhcp.back(), "netDev1|dhcp=ENABLE");
}

TEST_F(AssignIpControllerTest, OkQueuesOneSetAndWaitsFiveTicksForItsResult) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> status;  // none: the device never answers
    bool answerYes;
    std::vector<std::string> messages;
    bool search;
  };
  // Status 0 is an accepted set, 255 a refused one and none a device that never answers; answerYes
  // is the sink's reply to the search question, so a search is requested only when the set is
  // accepted and the answer is yes.
  const Case cases[] = {
      {"accepted, search again", 0, true, {"Assign IP address OK.", "Search: Search device(s)?"}, true},
      {"accepted, no search", 0, false, {"Assign IP address OK.", "Search: Search device(s)?"}, false},
      {"refused", 255, true, {"Assign IP address failed."}, false},
      {"silent", std::nullopt, true, {"Assign IP address failed."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    queried(kStaticDevice);
    wakes_ = 0;
    RecordingMessageSink messages(c.answerYes);
    AssignIpController assign = dialog();
    assign.formShow();
    std::optional<ProcessController> wait = assign.ok(messages);
    ASSERT_TRUE(wait.has_value());
    ASSERT_TRUE(assign.requestId().has_value());
    EXPECT_EQ(wakes_, 1);
    EXPECT_EQ(wait->mode(), ProcessMode::setResult);
    EXPECT_EQ(wait->tickLimit(), 5);
    {
      // Under sendLock, the one queued set is counted and the device's answer is stored under the
      // request id OK returned, all before the first tick.
      platform::LockWithEntryCounter::Guard guard(record_->sendLock);
      EXPECT_EQ(record_->channel->normalQueueSize(), 1u);
      if (c.status) record_->channel->storeResult(*assign.requestId(), *c.status, ApCommand::setReply, "");
    }
    // The cap of 10 keeps a wait that never ends from hanging the test; a stored result ends the
    // wait on tick 1, while silence runs to the limit of 5.
    int ticks = 0;
    while (!wait->ended() && ticks < 10) {
      wait->tick(messages);
      ++ticks;
    }
    EXPECT_EQ(ticks, c.status ? 1 : 5);
    // A wait that ends without a result counts as false, which gives the "failed" message for the
    // silent device.
    assign.afterWait(wait->result().value_or(false), messages);
    EXPECT_EQ(messages.all, c.messages);
    EXPECT_EQ(assign.searchRequested(), c.search);
    // The channel is dropped after each case so that the next case's queue count sees only its own
    // set.
    platform::LockWithEntryCounter::Guard guard(record_->sendLock);
    record_->channel.reset();
  }
}

}  // namespace
