// The search by address and by range against ziv-sim, in process and with
// ziv-cli: the program in one private namespace, the devices in another.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "app/AppSettings.h"
#include "app/DirectedSearchController.h"
#include "app/ProgramRuntime.h"
#include "discovery/SearchManager.h"
#include "support/ControllerTimers.h"
#include "support/RecordingDirectedSearchView.h"
#include "support/RecordingHandler.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::NetnsLab;

namespace {

// ZIV_BIN_DIR is a compile-time macro, so the path to ziv-cli is fixed when the test is built, not
// looked up at run time.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

// Builds the MAC that the tests expect the sim's device with this number to carry: the number's
// second byte, then its low byte, in uppercase hex. For example, 4 gives 00-1C-5A-00-00-04 and 260
// gives 00-1C-5A-00-01-04. Bits above the lowest 16 are dropped.
std::string generatedMac(int number) {
  // 17 characters plus the terminating NUL.
  char text[18];
  std::snprintf(text, sizeof text, "00-1C-5A-00-%02X-%02X", (number >> 8) & 0xFF, number & 0xFF);
  return text;
}

// The program's threads run in process in the utility namespace (this thread
// stays there), with the directed search controller on a view without a
// screen whose windows tick their controllers.
class DirectedSearchTest : public testing_support::TwoHostTest {
 protected:
  // Resets in the reverse of startProgram's creation order. The controller and view hold
  // references into the manager and runtime, so they must go first, and the manager must outlive
  // the runtime built on it.
  void TearDown() override {
    controller_.reset();
    view_.reset();
    runtime_.reset();
    manager_.reset();
  }

  // Enters the utility namespace for the rest of the test; inside_ keeps this thread there. Then
  // it builds manager, runtime, view and controller in dependency order. The controller takes the
  // runtime's sending and receiving servers, so the runtime must have started first.
  void startProgram() {
    inside_ = std::make_unique<NetnsLab::Inside>(utility_);
    manager_ = std::make_unique<SearchManager>();
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    ASSERT_TRUE(runtime_->start(data_.path()));
    view_ = std::make_unique<testing_support::RecordingDirectedSearchView>(*manager_);
    controller_ = std::make_unique<DirectedSearchController>(*manager_, runtime_->sending(), runtime_->receiving(),
                                                             settings_, messages_, *view_);
  }

  // A non-zero count here is the sign that a directed search got an answer.
  std::size_t directedCount() { return manager_->count(DeviceTableId::directed); }

  // Holds the manager's lock while walking the main table, because the program's threads may add
  // records at the same time. A set makes the comparison ignore table order.
  std::set<std::string> mainMacs() {
    std::lock_guard hold(*manager_);
    std::set<std::string> macs;
    for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) macs.insert(mac);
    return macs;
  }

  testing_support::TempFolder data_{"directed-search"};
  AppSettings settings_;
  testing_support::RecordingMessageSink messages_;
  std::unique_ptr<NetnsLab::Inside> inside_;
  std::unique_ptr<SearchManager> manager_;
  std::unique_ptr<ProgramRuntime> runtime_;
  std::unique_ptr<testing_support::RecordingDirectedSearchView> view_;
  std::unique_ptr<DirectedSearchController> controller_;
};

TEST_F(DirectedSearchTest, AddressSearchFindsTheDeviceLogsInAndListsIt) {
  startSim({"--count", "10", "--net", "198.18.1.0/24"});
  startProgram();
  // Retry settings generous enough for the sim's answer to reach the search window before the
  // search gives up.
  settings_.retryCount = 50;
  settings_.retryIntervalMs = 200;
  view_->duringSearch = [this](SearchController& search) {
    testing_support::runSearchWindow(search, [this] { return directedCount() > 0; });
  };
  // At the window's own pace: it closes at the first tick after the device
  // has answered, at the latest after the connection time-out.
  view_->duringLogin = [](LoginController& login) {
    testing_support::runLoginWindow(login, std::chrono::milliseconds(LoginController::kTimerIntervalMs));
  };

  // The close flag of the result is what the dialog would act on.
  EXPECT_TRUE(controller_->searchAddress("198.18.1.4").close);

  EXPECT_TRUE(messages_.all.empty()) << messages_.last();
  // The device must be appended once, moved to the main table with login state 1 and its directed
  // entry cleared.
  EXPECT_EQ(view_->appended, std::vector<std::string>{"00-1C-5A-00-00-04"});
  EXPECT_EQ(mainMacs(), std::set<std::string>{"00-1C-5A-00-00-04"});
  ZIVDevice* record = manager_->find("00-1C-5A-00-00-04", DeviceTableId::main);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->deviceIp, "198.18.1.4");
  EXPECT_EQ(record->loginState, 1);
  EXPECT_EQ(directedCount(), 0u);
}

TEST_F(DirectedSearchTest, RangeSearchOverANetworkFindsEveryDeviceOfIt) {
  // 198.18.1.1 to 198.18.2.44: the range asks 198.18.1.1 to .254 only.
  startSim({"--count", "300", "--net", "198.18.0.0/16", "--first-address", "198.18.1.1", "--broadcast-every", "7"});
  startProgram();
  settings_.retryCount = 100;
  settings_.retryIntervalMs = 300;
  view_->duringSearch = [this](SearchController& search) {
    // Both conditions are needed. Directed entries alone could reach 254 while the list is still
    // being sent, and the window would close early.
    testing_support::runSearchWindow(search, [this] { return runtime_->sending().isListSent() && directedCount() >= 254; });
  };

  EXPECT_TRUE(controller_->searchRange("198.18.1.1", "198.18.1.254").close);

  std::set<std::string> expected;
  // Only devices 1 to 254 lie inside the range. Devices from 255 up, in 198.18.2.x, must not
  // appear.
  for (int number = 1; number <= 254; ++number) expected.insert(generatedMac(number));
  EXPECT_EQ(mainMacs(), expected);
  // One login pass over the directed table, one list update and one row per device found.
  EXPECT_EQ(view_->loginTables, std::vector<DeviceTableId>{DeviceTableId::directed});
  EXPECT_EQ(view_->listUpdates, 1);
  EXPECT_EQ(view_->rows.rowCount(), 254u);
}

// Switching the search off in the middle of a long list ends the pass: its
// later answers would otherwise land in the broadcast search's table.
TEST_F(DirectedSearchTest, SwitchingTheSearchOffEndsAPassOverTheList) {
  // No program here: two bare UDP servers in the utility namespace share one recording handler, so
  // the list pass can be watched directly.
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  testing_support::RecordingHandler handler;
  TUdpServer receiving(handler);
  TUdpServer sending(handler);
  startUdpThread(receiving, ApPort::utilityReceiving, "receiving", 0);
  startUdpThread(sending, ApPort::utilitySending, "sending", 0);
  // 1 + 4 × 250 = 1001 addresses, of which only the first has a device. A full pass would
  // therefore take long.
  std::vector<std::string> list{"198.18.1.1"};
  for (int third = 2; third <= 5; ++third) {
    for (int last = 1; last <= 250; ++last) list.push_back("198.18." + std::to_string(third) + "." + std::to_string(last));
  }
  sending.searchMode = SearchMode::addressList;
  sending.setTargetList(list);
  // update(1) switches the search on. The first reply, from .1, shows the pass has started before
  // update(0) switches it off.
  sending.update(1);
  ASSERT_TRUE(handler.waitForReplies(1, 20s));
  sending.update(0);

  // Once the pass has stopped, a sent count below 1001 and listSent still 0 show it was cut short
  // rather than finished.
  testing_support::waitUntil([&] { return !sending.listSending && sending.listAddressesSent != 0; }, 60s);
  EXPECT_EQ(sending.listSending, 0);
  EXPECT_LT(sending.listAddressesSent, list.size());
  EXPECT_EQ(sending.listSent, 0);
}

class CliDirectedSearchTest : public testing_support::TwoHostTest {
 protected:
  // Runs ziv-cli search inside the utility namespace with JSON output and this test's data folder.
  // The extra arguments are appended, the exit status is returned and the output is captured.
  int runCli(std::vector<std::string> extra, std::string& output) {
    std::vector<std::string> args{kCli, "search", "--format", "json", "--data-dir", data_.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return lab_.exec(utility_, args, &output);
  }

  // Collects macAddr from each element of the JSON array; a set ignores the order the CLI lists
  // them in.
  static std::set<std::string> macsOf(const json& devices) {
    std::set<std::string> macs;
    for (const json& device : devices) macs.insert(device["macAddr"].get<std::string>());
    return macs;
  }

  testing_support::TempFolder data_{"cli-directed"};
};

TEST_F(CliDirectedSearchTest, IpAndRangeListWhatTheyAsked) {
  startSim({"--count", "30", "--net", "198.18.1.0/24"});
  std::string output;
  ASSERT_EQ(runCli({"--ip", "198.18.1.4", "--retries", "4", "--interval", "300"}, output), 0) << output;
  // A search for one address ends when its ticks are over; one answer is enough.
  EXPECT_EQ(macsOf(json::parse(output)), std::set<std::string>{"00-1C-5A-00-00-04"});

  // The range .11 to .20 must give exactly devices 11 to 20.
  ASSERT_EQ(runCli({"--range", "198.18.1.11-198.18.1.20", "--retries", "5", "--interval", "400"}, output), 0)
      << output;
  std::set<std::string> expected;
  for (int number = 11; number <= 20; ++number) expected.insert(generatedMac(number));
  EXPECT_EQ(macsOf(json::parse(output)), expected);
}

TEST_F(CliDirectedSearchTest, AnInvalidRangeExitsWithStatusTwoBeforeTheProgramStarts) {
  std::string output;
  // exec makes the exit status ziv-cli's own, and 2>&1 captures its error text. The range spans
  // 10.0.x to 10.1.x, so it fails the class C check.
  const std::string command = "exec " + kCli + " search --range 10.0.0.1-10.1.0.1 --data-dir '" +
                              data_.path().string() + "' 2>&1";
  EXPECT_EQ(lab_.exec(utility_, {"sh", "-c", command}, &output), 2);
  EXPECT_NE(output.find("--range 10.0.0.1-10.1.0.1: IP Range is not in class C."), std::string::npos) << output;
  // No LOGFILES folder proves ziv-cli exited before the program started.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "LOGFILES"));
}

}  // namespace
