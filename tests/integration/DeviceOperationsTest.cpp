// Locate, unlock and reboot in process against ziv-sim's devices, after a
// search and the login pass as the desktop program makes them; the sim's
// command record tells what reached each device, in order.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/DeviceCommands.h"
#include "device/DeviceRequests.h"
#include "device/TcpClient.h"
#include "discovery/SearchController.h"
#include "operations/DeviceTCPThread.h"
#include "operations/LocateController.h"
#include "operations/LoginController.h"
#include "operations/RebootWaitController.h"
#include "operations/UnlockController.h"
#include "support/ProgramLabTest.h"
#include "support/RecordingMessageSink.h"
#include "support/SimCommandRecord.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::RecordingMessageSink;
using testing_support::SimCommandRecord;

namespace {

// MAC addresses of the two described sim devices; the tests look records up by these and compare
// them with the reboot command's output rows.
const std::string kFirst = "00-1C-5A-00-00-01";
const std::string kSecond = "00-1C-5A-00-00-02";

using testing_support::waitUntil;

// One device entry for the sim's description file; the reboot test relies on a rebootSeconds of 1
// being inside a 3-second countdown and 600 being far beyond it.
json simDevice(const std::string& mac, const std::string& ip, int rebootSeconds) {
  return {{"macAddr", mac}, {"deviceIp", ip}, {"rebootSeconds", rebootSeconds}};
}

class DeviceOperationsTest : public testing_support::ProgramLabTest {
 protected:
  // Both start helpers add the record switch, so every sim writes the command file that record_
  // reads; args is taken by value, so the caller's vector is left unchanged.
  void startGenerated(std::vector<std::string> args) {
    args.insert(args.end(), {"--record-commands", record_.file().string()});
    startSim(args);
  }

  // The array is wrapped under a "devices" key and written into the fixture's data directory
  // before the sim is pointed at it.
  void startDescribed(const json& devices) {
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string(), "--record-commands", record_.file().string()});
  }

  // The login pass after a search, closed once every device has answered.
  void loginPass() {
    LoginController login(*manager_, DeviceTableId::main);
    login.show();
    ASSERT_TRUE(waitUntil([&] {
      // The manager is locked while its main table is walked, because the program's threads fill
      // records during the wait.
      std::lock_guard hold(*manager_);
      for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) {
        // A loginState of 0 or an unanswered dynamic-information query means this device has not
        // finished the pass yet.
        if (record->loginState == 0 || !dynamicInformationAnswered(*record)) return false;
      }
      return true;
    }));
    // The single tick comes only after every device has answered; ticking earlier could leave the
    // dialog open and fail the assertion below.
    login.tick();
    ASSERT_TRUE(login.closed());
  }

  // A broadcast search in the running program until `found` holds.
  bool searchUntil(const std::function<bool()>& found) {
    SearchController search(*manager_, runtime_->sending(), runtime_->receiving(), 1, 100);
    search.beginBroadcastSearch();
    const bool seen = waitUntil(found);
    // The search is ended even when the wait timed out, so no broadcast outlives the call; the
    // caller asserts on the returned result.
    search.endBroadcastSearch();
    return seen;
  }

  // Returns nullptr when the MAC is not in the main table, which the reboot test uses to tell that
  // a device stayed silent; the pointer is still used after the lock is released.
  ZIVDevice* find(const std::string& mac) {
    std::lock_guard hold(*manager_);
    return manager_->find(mac, DeviceTableId::main);
  }

  // data_ is a base-class member, so it is built before this path is taken from it.
  SimCommandRecord record_{data_.path() / "commands.txt"};
};

TEST_F(DeviceOperationsTest, LocateSendsTheStartAndOnClosingTheStop) {
  startGenerated({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  loginPass();
  ZIVDevice& device = *records().front();
  ASSERT_EQ(device.loginState, 1);

  LocateController locate(device, *manager_);
  locate.start();
  EXPECT_TRUE(locate.threadExistedBefore());
  // Waits for the device's answer to the start request before ticking, so the tick sees a finished
  // start rather than one still pending.
  ASSERT_TRUE(waitUntil([&] { return resultOf(device, *locate.startRequest()).has_value(); }));
  RecordingMessageSink messages;
  locate.tick(messages);
  EXPECT_TRUE(locate.timerRunning());
  EXPECT_TRUE(messages.all.empty());
  EXPECT_EQ(device.linkState, 2) << "the channel stays open while the device signals";
  EXPECT_EQ(record_.lines("LOCATE"), std::vector<std::string>{"LOCATE start"});

  // Confirming and finishing the dialog is what sends the stop; the record shows it after the
  // start, in that order.
  locate.ok();
  locate.finish();
  ASSERT_TRUE(record_.waitForLine("LOCATE stop"));
  EXPECT_EQ(record_.lines("LOCATE"), (std::vector<std::string>{"LOCATE start", "LOCATE stop"}));
  EXPECT_TRUE(waitUntil([&] { return device.linkState == 0; })) << "released after the stop";
}

// The device is rebooting: its port refuses the connection. The warning
// comes once; nothing is sent, then or at the next connection.
TEST_F(DeviceOperationsTest, LocateWithoutAConnectionWarnsOnceAndSendsNothing) {
  startDescribed(json::array({simDevice(kFirst, "198.18.1.1", 4)}));
  searchFor(1);
  loginPass();
  ZIVDevice& device = *records().front();
  // The reboot is queued and then carried out by the woken device thread; with rebootSeconds 4 the
  // device's port refuses connections for a while after the REBOOT line.
  sendReboot(device, false);
  startOrWakeDeviceThread(device, *manager_);
  ASSERT_TRUE(record_.waitForLine("REBOOT"));
  ASSERT_TRUE(waitUntil([&] { return device.linkState == 0; }));

  LocateController locate(device, *manager_);
  locate.start();
  RecordingMessageSink messages;
  // Ticks until the controller gives up on the connection; the three extra ticks show that the
  // warning is not repeated.
  ASSERT_TRUE(waitUntil([&] {
    locate.tick(messages);
    return !locate.timerRunning();
  }));
  for (int tick = 0; tick < 3; ++tick) locate.tick(messages);
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Connection timeout."});
  EXPECT_FALSE(locate.closed()) << "the dialog stays until OK";
  locate.ok();
  locate.finish();
  // No stop request exists because no start ever reached the device.
  EXPECT_FALSE(locate.stopRequest());

  ASSERT_TRUE(record_.waitForLine("AWAKE"));
  // A fresh query after AWAKE makes the device thread connect again; the second DYNA_INFO line
  // (the first came from the login pass) shows that the connection was made.
  queryDynamicInformation(device);
  startOrWakeDeviceThread(device, *manager_);
  ASSERT_TRUE(record_.waitForLine("DYNA_INFO", 2));
  EXPECT_TRUE(record_.lines("LOCATE").empty()) << "a start left queued would have gone out now";
}

TEST_F(DeviceOperationsTest, AWrongUnlockPasswordLeavesTheDeviceLockedAndTheRightOneUnlocks) {
  // The sim uses a non-default password, so the login pass leaves the device at loginState 2.
  startGenerated({"--count", "1", "--net", "198.18.1.0/24", "--password", "s3cret"});
  searchFor(1);
  loginPass();
  ZIVDevice& device = *records().front();
  ASSERT_EQ(device.loginState, 2) << "the default password does not open it";

  UnlockController unlock(*manager_, {&device});
  RecordingMessageSink messages;
  ASSERT_TRUE(unlock.mayOpen(messages));
  // Refusals already recorded, for example from the login pass, are counted first, so the wait
  // below needs a new one.
  const std::size_t refusedBefore = record_.count("LOGIN refused");
  ProcessController wrong = unlock.ok("wrong");
  ASSERT_TRUE(record_.waitForLine("LOGIN refused", refusedBefore + 1));
  while (!wrong.ended()) wrong.tick(messages);
  EXPECT_EQ(wrong.ticks(), 5);
  EXPECT_EQ(wrong.result(), false);
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Unlock failed."});
  EXPECT_EQ(device.loginState, 2);
  EXPECT_EQ(record_.count("LOGIN accepted"), 0u);

  ProcessController right = unlock.ok("s3cret");
  ASSERT_TRUE(waitUntil([&] { return device.loginState == 1; }));
  right.tick(messages);
  EXPECT_EQ(right.result(), true);
  EXPECT_EQ(messages.informations, std::vector<std::string>{"Unlock OK."});
  // A successful unlock stores the password under the device's MAC.
  EXPECT_EQ(manager_->lastGoodPasswords.find(device.macAddr), std::optional<std::string>("s3cret"));
}

TEST_F(DeviceOperationsTest, ARebootedDeviceIsSilentAndFoundAgainAfterTheCountdown) {
  // The first answers first: when the second's reply is in, the first's
  // would be too.
  startDescribed(json::array({simDevice(kFirst, "198.18.1.1", 4), simDevice(kSecond, "198.18.1.2", 4)}));
  searchFor(2);
  loginPass();
  ZIVDevice& rebooting = *find(kFirst);
  sendReboot(rebooting, false);
  startOrWakeDeviceThread(rebooting, *manager_);
  ASSERT_TRUE(record_.waitForLine("REBOOT"));

  // The countdown is shown while the first device reboots; a search in the meantime must find only
  // the second.
  RebootWaitController wait(3);
  wait.show();
  ASSERT_TRUE(searchUntil([&] { return find(kSecond) != nullptr; }));
  EXPECT_EQ(find(kFirst), nullptr) << "silent while it reboots";

  ASSERT_TRUE(record_.waitForLine("AWAKE"));
  while (!wait.closed()) wait.tick();
  ASSERT_TRUE(wait.searchRequested());
  EXPECT_TRUE(searchUntil([&] { return find(kFirst) != nullptr && find(kSecond) != nullptr; }));
}

// `ziv-cli reboot --wait` in process, with a short countdown: the device
// that restarts within it is reported back, the one that stays silent
// failed, and the exit status says so.
TEST_F(DeviceOperationsTest, RebootWithWaitReportsWhichDevicesCameBack) {
  // The first device restarts within the 3-second countdown and the second does not, so the
  // results are mixed.
  startDescribed(json::array({simDevice(kFirst, "198.18.1.1", 1), simDevice(kSecond, "198.18.1.2", 600)}));
  testing_support::NetnsLab::Inside inside(utility_);
  DeviceCommandOptions options;
  options.command = "reboot";
  // The rows come back in this order, the second device first, as the checks below expect.
  options.macs = {kSecond, kFirst};
  options.waitForReboot = true;
  options.rebootCountdownSeconds = 3;
  options.retries = 2;
  options.intervalMs = 400;
  options.dataDir = data_.path();
  options.format = OutputFormat::json;
  std::ostringstream out;
  std::ostringstream err;
  // The exit status is 1 because one of the two devices failed.
  EXPECT_EQ(runRebootCommand(options, out, err), 1) << err.str();
  const json rows = json::parse(out.str());
  ASSERT_EQ(rows.size(), 2u) << out.str();
  EXPECT_EQ(rows[0]["macAddr"], kSecond);
  EXPECT_EQ(rows[0]["result"], "Fail");
  EXPECT_EQ(rows[0]["detail"], "rebooted; not found by the search after the countdown");
  EXPECT_EQ(rows[1]["macAddr"], kFirst);
  EXPECT_EQ(rows[1]["result"], "OK");
  EXPECT_EQ(rows[1]["detail"], "rebooted and found again");
  // Each device received the reboot, including the one that never came back.
  EXPECT_EQ(record_.count("REBOOT"), 2u);
  EXPECT_NE(err.str().find("reboot: Search devices after 3 seconds"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("reboot: 0\n"), std::string::npos) << err.str();
}

}  // namespace
