// "Watch network" of the main window end to end: the program's threads in
// one private namespace, ziv-sim in another, restarted with other devices
// while the watch runs. The passes are ticked here; each ends once the
// devices that should answer it have.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/AppSettings.h"
#include "app/MainWindowController.h"
#include "app/ProgramRuntime.h"
#include "app/WatchNetworkController.h"
#include "common/WindowThreadDispatcher.h"
#include "discovery/SearchManager.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/RecordingMainWindow.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::NetnsLab;

namespace {

// MACs that name the simulated devices; the same values come back in the rows, the marks and the
// logged watch records.
const std::string kFirst = "00-1C-5A-00-00-01";
const std::string kSecond = "00-1C-5A-00-00-02";
const std::string kThird = "00-1C-5A-00-00-03";

// TearDown() closes the controller before resetting anything else; it is built over window_,
// runtime_, manager_ and most other members.
class WatchNetworkTest : public testing_support::TwoHostTest {
 protected:
  void TearDown() override {
    // The controller goes first because it holds the window and the runtime; inside_ goes last,
    // after everything created while it was in place.
    if (controller_) controller_->close();
    controller_.reset();
    window_.reset();
    runtime_.reset();
    manager_.reset();
    inside_.reset();
    TwoHostTest::TearDown();
  }

  // Each call rewrites the same devices.json and starts the simulator on it, so a later call swaps
  // in another set of devices.
  void startSimWith(const std::vector<std::pair<std::string, std::string>>& macsAndAddresses) {
    json devices = json::array();
    for (const auto& [mac, ip] : macsAndAddresses) {
      devices.push_back({{"macAddr", mac}, {"deviceIp", ip}, {"netMask", "255.255.0.0"}, {"modelName", "ZIV-AP100"},
                         {"firmwareVersion", "V1"}});
    }
    const auto file = folder_.path() / "devices.json";
    // The temporary stream is flushed and closed at the end of this statement, before startSim
    // reads the file.
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string()});
  }

  // The program's threads in the utility namespace (this thread stays there)
  // and the main window's flows over a recording window, watching.
  void startWatching() {
    // Entered before anything is built, so the manager and the runtime's threads open their
    // sockets in the utility namespace.
    inside_ = std::make_unique<NetnsLab::Inside>(utility_);
    manager_ = std::make_unique<SearchManager>();
    manager_->activityLog().setFolder(folder_.path());
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    ASSERT_TRUE(runtime_->start(folder_.path()));
    window_ = std::make_unique<testing_support::RecordingMainWindow>(*manager_);
    // The shortest interval keeps the number of ticks per pass low.
    settings_.watchIntervalSeconds = WatchNetworkController::kShortestIntervalSeconds;
    controller_ = std::make_unique<MainWindowController>(
        DesktopServices{*manager_, *runtime_, settings_, store_, opener_, messages_, dispatcher_, folder_.path(), false,
                        true, {}, "", {}, {}},
        *window_);
    controller_->watchNetwork(true);
    ASSERT_TRUE(controller_->watchingNetwork());
  }

  // One pass that ends once each of `answering` (MAC, address) has answered it.
  void pass(const std::vector<std::pair<std::string, std::string>>& answering) {
    // Ticks one fewer times than the interval, e.g. 4 calls for an interval of 5; the last tick
    // comes after the wait, so the pass it closes has every expected answer.
    for (int tick = 1; tick < settings_.watchIntervalSeconds; ++tick) controller_->watchTick();
    auto allAnswered = [&] {
      const std::vector<WatchedDevice> answered = controller_->networkWatch()->answeredSoFar();
      for (const auto& [mac, ip] : answering) {
        if (std::none_of(answered.begin(), answered.end(),
                         [&](const WatchedDevice& d) { return d.macAddr == mac && d.deviceIp == ip; })) {
          return false;
        }
      }
      return true;
    };
    // An ASSERT in a helper leaves only this helper; the test goes on after it, so callers see a
    // failed pass only in the report.
    ASSERT_TRUE(testing_support::waitUntil(allAnswered, 20s));
    controller_->watchTick();
  }

  // findRow gives a negative row for a MAC not in the list, read here as no mark.
  DeviceListRowMark markOf(const std::string& mac) const {
    const int row = window_->rows.findRow(mac);
    return row < 0 ? DeviceListRowMark::none : window_->rows.rows()[static_cast<std::size_t>(row)].mark;
  }

  std::vector<std::string> watchRecords() const {
    std::vector<std::string> records;
    std::istringstream log(testing_support::readFile(manager_->activityLog().folder() / testing_support::todaysLogFileName()));
    for (std::string line; std::getline(log, line);) {
      if (const std::size_t at = line.find("INFO:Watch network: "); at != std::string::npos) {
        // Skips the 20-character prefix and drops trailing carriage returns: for "xINFO:Watch
        // network: ab\r", at is 1, the last non-CR index is 22, the length is 22 - 1 - 19 = 2,
        // giving "ab".
        records.push_back(line.substr(at + 20, line.find_last_not_of('\r') - at - 19));
      }
    }
    return records;
  }

  // Declared before store_, so its path exists when store_ is initialised from it.
  testing_support::TempFolder folder_{"watch-network"};
  platform::SettingsStore store_{folder_.path() / "ZIVSearch.ini"};
  AppSettings settings_;
  platform::DesktopOpener opener_{"/bin/true"};
  testing_support::RecordingMessageSink messages_;
  DirectDispatcher dispatcher_;
  std::unique_ptr<NetnsLab::Inside> inside_;
  std::unique_ptr<SearchManager> manager_;
  std::unique_ptr<ProgramRuntime> runtime_;
  std::unique_ptr<testing_support::RecordingMainWindow> window_;
  std::unique_ptr<MainWindowController> controller_;
};

TEST_F(WatchNetworkTest, TheListFollowsAppearingChangedAndStoppedDevicesEachLoggedOnce) {
  startSimWith({{kFirst, "198.18.1.10"}, {kSecond, "198.18.1.11"}});
  startWatching();
  pass({{kFirst, "198.18.1.10"}, {kSecond, "198.18.1.11"}});
  ASSERT_EQ(window_->rows.rowCount(), 2u);
  EXPECT_EQ(markOf(kFirst), DeviceListRowMark::appeared);
  // A second pass with the same answers must add no mark and no log record.
  pass({{kFirst, "198.18.1.10"}, {kSecond, "198.18.1.11"}});  // a quiet network: nothing

  // kFirst moves to a new address and kThird is added, while the watch keeps running.
  startSimWith({{kFirst, "198.18.1.99"}, {kSecond, "198.18.1.11"}, {kThird, "198.18.1.12"}});
  pass({{kFirst, "198.18.1.99"}, {kSecond, "198.18.1.11"}, {kThird, "198.18.1.12"}});
  ASSERT_EQ(window_->rows.rowCount(), 3u);
  EXPECT_EQ(markOf(kThird), DeviceListRowMark::appeared);
  // The top row is checked for kFirst's new address.
  const std::vector<std::string>& firstCells = window_->rows.rows()[0].cells;
  EXPECT_NE(std::find(firstCells.begin(), firstCells.end(), "198.18.1.99"), firstCells.end());

  startSimWith({{kFirst, "198.18.1.99"}, {kThird, "198.18.1.12"}});
  // One pass more than kMissedSearchesForStopped without kSecond.
  for (int missed = 0; missed < NetworkWatch::kMissedSearchesForStopped + 1; ++missed) {
    pass({{kFirst, "198.18.1.99"}, {kThird, "198.18.1.12"}});
  }
  // kSecond stays in the list, marked missing rather than removed.
  EXPECT_EQ(window_->rows.rowCount(), 3u);
  EXPECT_EQ(markOf(kSecond), DeviceListRowMark::missing);

  // Each event is logged once and in order; the quiet pass and the repeated missed passes add no
  // lines.
  EXPECT_EQ(watchRecords(),
            (std::vector<std::string>{kFirst + " appeared at 198.18.1.10 (ZIV-AP100, firmware V1)",
                                      kSecond + " appeared at 198.18.1.11 (ZIV-AP100, firmware V1)",
                                      kFirst + " changed: IP address 198.18.1.10 -> 198.18.1.99",
                                      kThird + " appeared at 198.18.1.12 (ZIV-AP100, firmware V1)",
                                      kSecond + " stopped answering (last at 198.18.1.11)"}));
}

}  // namespace
