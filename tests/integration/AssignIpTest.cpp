// IP assignment in process against ziv-sim's devices: the single-device
// dialog's six keys and the device found again at its new address, DHCP for
// several devices, and two devices sharing one address (one namespace each,
// as in the demo) given new addresses one after the other. The simulators'
// command record tells what reached each device, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "device/DeviceRequests.h"
#include "discovery/SearchController.h"
#include "operations/AssignIpController.h"
#include "operations/LoginController.h"
#include "operations/MultiAssignIpController.h"
#include "support/ProgramLabTest.h"
#include "support/RecordingMessageSink.h"
#include "support/SimCommandRecord.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::RecordingMessageSink;
using testing_support::SimCommandRecord;

namespace {

using Clock = std::chrono::steady_clock;

using testing_support::waitUntil;

class AssignIpTest : public testing_support::ProgramLabTest {
 protected:
  void TearDown() override {
    login_.reset();
    ProgramLabTest::TearDown();
  }

  // The login pass after the search, ticked once every device has answered.
  void loginPass() {
    login_ = std::make_unique<LoginController>(*manager_, DeviceTableId::main);
    login_->show();
    ASSERT_TRUE(waitUntil([&] {
      for (ZIVDevice* record : records()) {
        if (record->loginState == 0 || !dynamicInformationAnswered(*record)) return false;
      }
      return true;
    }));
    while (!login_->closed()) login_->tick();
    login_.reset();
    for (ZIVDevice* record : records()) ASSERT_EQ(record->loginState, 1) << record->macAddr;
  }

  // A new broadcast search over an emptied table, as the dialogs offer;
  // returns MAC text -> address of what answered.
  std::map<std::string, std::string> searchAgain(std::size_t devices) {
    manager_->stopDeviceWorkOfAllRecords();
    manager_->clear(DeviceTableId::main);
    SearchController search(*manager_, runtime_->sending(), runtime_->receiving(), 1, 100);
    search.beginBroadcastSearch();
    waitUntil([&] { return records().size() >= devices; }, 10s);
    search.endBroadcastSearch();
    std::map<std::string, std::string> found;
    for (ZIVDevice* record : records()) {
      platform::LockWithEntryCounter::Guard guard(record->infoLock);
      found[record->macAddr] = record->deviceIp;
    }
    return found;
  }

  // Once every request has its answer, ticks the multi dialog until it
  // closes.
  void tickWhenAnswered(MultiAssignIpController& assign) {
    ASSERT_TRUE(waitUntil([&] { return assign.answeredCount() == assign.requestCount(); }));
    assign.tick(messages_);
    EXPECT_TRUE(assign.closed());
  }

  SimCommandRecord record_{data_.path() / "commands.txt"};
  std::unique_ptr<LoginController> login_;
  RecordingMessageSink messages_;
};

TEST_F(AssignIpTest, SingleAssignmentSendsTheSixKeysInOrderAndTheDeviceIsFoundAtItsNewAddress) {
  startSim({"--count", "2", "--net", "198.18.1.0/24", "--record-commands", record_.file().string()});
  searchFor(2);
  loginPass();
  ZIVDevice& record = *records()[1];

  AssignIpController assign(record, *manager_);
  assign.formShow();
  ASSERT_EQ(assign.ipConfig(), AssignIpController::IpConfig::staticIp);
  assign.fields.address = "198.18.7.7";
  assign.fields.gateway = "";
  std::optional<ProcessController> wait = assign.ok(messages_);
  ASSERT_TRUE(wait.has_value());
  ASSERT_TRUE(waitUntil([&] { return resultOf(record, *assign.requestId()).has_value(); }));
  wait->tick(messages_);
  ASSERT_TRUE(wait->ended());
  assign.afterWait(*wait->result(), messages_);
  EXPECT_EQ(messages_.all, (std::vector<std::string>{"Assign IP address OK.", "Search: Search device(s)?"}));

  EXPECT_EQ(record_.lines("SET", "00-1C-5A-00-00-02"),
            std::vector<std::string>{"SET netDev1|ipv4Addr=198.18.7.7 netDev1|ipv4Mask=255.255.255.0 "
                                     "netDev1|ipv4GateWay= netDev1|ipv4dns1=198.18.1.1 "
                                     "netDev1|ipv4dns2=0.0.0.0 netDev1|dhcp=DISABLE"});
  EXPECT_TRUE(record_.lines("SET", "00-1C-5A-00-00-01").empty());

  const auto found = searchAgain(2);
  EXPECT_EQ(found.at("00-1C-5A-00-00-02"), "198.18.7.7");
  EXPECT_EQ(found.at("00-1C-5A-00-00-01"), "198.18.1.1");
  // Reached at the new address: the login pass connects there.
  loginPass();
  ZIVDevice& moved = *manager_->find("00-1C-5A-00-00-02", DeviceTableId::main);
  platform::LockWithEntryCounter::Guard guard(moved.resultsLock);
  EXPECT_EQ(moved.queryValues["netDev1|ipv4Addr"], "198.18.7.7");
}

TEST_F(AssignIpTest, DhcpForThreeDevicesGivesEachItsLease) {
  json devices = json::array();
  for (int n = 1; n <= 3; ++n) {
    devices.push_back({{"macAddr", "00-1C-5A-00-00-0" + std::to_string(n)},
                       {"deviceIp", "198.18.1." + std::to_string(n)},
                       {"netMask", "255.255.0.0"},
                       {"dhcpLease", {{"deviceIp", "198.18.9." + std::to_string(10 + n)}}}});
  }
  const auto file = data_.path() / "devices.json";
  std::ofstream(file) << json{{"devices", devices}}.dump();
  startSim({"--devices", file.string(), "--record-commands", record_.file().string()});
  searchFor(3);
  loginPass();

  MultiAssignIpController assign(*manager_, records());
  assign.rbDhcpClick();
  ASSERT_TRUE(assign.ok(messages_));
  tickWhenAnswered(assign);
  EXPECT_EQ(messages_.informations, std::vector<std::string>{"Assign IP address OK."});
  for (const AssignGridRow& row : assign.rows()) EXPECT_EQ(row.outcome, AssignOutcome::ok);
  EXPECT_EQ(record_.lines("SET"), std::vector<std::string>(3, "SET netDev1|dhcp=ENABLE"));
  EXPECT_EQ(record_.lines("DHCP lease").size(), 3u);

  const auto found = searchAgain(3);
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"00-1C-5A-00-00-01", "198.18.9.11"},
                                                        {"00-1C-5A-00-00-02", "198.18.9.12"},
                                                        {"00-1C-5A-00-00-03", "198.18.9.13"}}));
}

// Two devices with one address behind one local interface (a bridge), each
// in its own namespace with its own simulator; both simulators append to
// one command record. Only a static ARP entry tells them apart, so the
// second may hear from the program only once the first has answered.
TEST_F(AssignIpTest, DevicesSharingAnAddressAreGivenNewAddressesOneAtATime) {
  std::vector<testing_support::LabProcess> sims;
  ASSERT_NO_FATAL_FAILURE(
      startDevicesSharingOneAddress(data_.path(), {"--record-commands", record_.file().string()}, sims));
  const std::string firstMac = "00-1C-5A-00-00-0A";
  const std::string secondMac = "00-1C-5A-00-00-0B";
  searchFor(2);
  loginPass();
  const std::size_t before = record_.lines().size();

  MultiAssignIpController assign(*manager_, records());
  assign.setSequential(true);
  assign.setStartAddress("198.18.4.1");
  ASSERT_TRUE(assign.ok(messages_));
  EXPECT_EQ(assign.duplicates().size(), 2u);
  ASSERT_TRUE(waitUntil([&] { return assign.duplicateWorker()->done(); }));
  tickWhenAnswered(assign);
  EXPECT_EQ(messages_.informations, std::vector<std::string>{"Assign IP address OK."});

  // Everything the first device heard came before anything the second did.
  std::vector<std::string> macs;
  std::istringstream text(testing_support::readFile(record_.file()));
  std::size_t line = 0;
  for (std::string entry; std::getline(text, entry); ++line) {
    if (line >= before) macs.push_back(entry.substr(0, entry.find(' ')));
  }
  ASSERT_FALSE(macs.empty());
  const auto firstOfSecond = std::find(macs.begin(), macs.end(), secondMac);
  EXPECT_TRUE(std::all_of(macs.begin(), firstOfSecond, [&](const std::string& mac) { return mac == firstMac; }));
  EXPECT_TRUE(std::all_of(firstOfSecond, macs.end(), [&](const std::string& mac) { return mac == secondMac; }))
      << testing_support::readFile(record_.file());
  EXPECT_EQ(record_.lines("SET", firstMac).size(), 1u);
  EXPECT_EQ(record_.lines("SET", secondMac).size(), 1u);

  const auto found = searchAgain(2);
  EXPECT_EQ(found, (std::map<std::string, std::string>{{firstMac, "198.18.4.1"}, {secondMac, "198.18.4.2"}}));
}

}  // namespace
