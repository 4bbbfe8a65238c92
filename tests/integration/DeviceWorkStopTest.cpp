// Stopping device work against ziv-sim's devices, with the program's threads
// in process: a search started right after a stopped Refresh All over silent
// devices, a stop that the device thread's next steps must not undo, and a
// device reached again at the address it was given.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/WindowThreadDispatcher.h"
#include "device/DeviceRequests.h"
#include "device/TcpClient.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "operations/OpenChannel.h"
#include "operations/RefreshAction.h"
#include "support/BlockingWaitWindow.h"
#include "support/ProgramLabTest.h"
#include "support/RecordingMessageSink.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Guard = platform::LockWithEntryCounter::Guard;

namespace {

using testing_support::waitUntil;

int millisecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The user presses "Stop" once `busy` holds (at most after 60 s).
class StopWhenWindow : public BlockingWaitWindow {
 public:
  explicit StopWhenWindow(std::function<bool()> busy) : busy_(std::move(busy)) {}
  void showModal() override {
    waitUntil(busy_, 60s);
    closeWindow();
    BlockingWaitWindow::showModal();
  }

 private:
  std::function<bool()> busy_;
};

// Device threads still at work when a test ends are stopped with the
// program, as at its close (the fixture's TearDown).
class DeviceWorkStopTest : public testing_support::ProgramLabTest {
 protected:
  RefreshAction action(std::function<bool()> stopWhen) {
    return RefreshAction(*manager_, dispatcher_, messages_,
                         [stopWhen] { return std::make_unique<StopWhenWindow>(stopWhen); });
  }

  RefreshAction actionUntilClosed() {
    return RefreshAction(*manager_, dispatcher_, messages_, [] { return std::make_unique<BlockingWaitWindow>(); });
  }

  bool everyRecord(const std::function<bool(const ZIVDevice&)>& condition) {
    for (ZIVDevice* record : records()) {
      if (!condition(*record)) return false;
    }
    return true;
  }

  DirectDispatcher dispatcher_;
  testing_support::RecordingMessageSink messages_;
};

// --- A search right after a stopped Refresh All ---------------------------

struct SilentCase {
  std::string name;
  std::vector<std::string> simSwitches;
  bool swallowConnections;  // the devices' namespace drops every TCP packet it would send
  std::uint8_t busyLinkState;  // every device worker is this far when "Stop" is pressed
};

class SilentDevicesTest : public DeviceWorkStopTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentDevicesTest, SearchStartsRightAfterRefreshAllIsStopped) {
  const SilentCase& c = GetParam();
  constexpr std::size_t kDevices = 50;
  std::vector<std::string> args{"--count", std::to_string(kDevices), "--net", "198.18.1.0/24"};
  args.insert(args.end(), c.simSwitches.begin(), c.simSwitches.end());
  startSim(args);
  searchFor(kDevices);
  // Time-outs far beyond anything the test waits for: only a stop ends the
  // device work in time.
  manager_->deviceSettings().connectTimeoutSeconds = 60;
  manager_->deviceSettings().protocolTimeoutSeconds = 60;
  if (c.swallowConnections) {
    // Search replies (UDP) still go out; answers to connection attempts
    // never do, so every connect stays pending.
    ASSERT_EQ(lab_.exec(devices_, {"ip", "route", "add", "blackhole", "198.18.0.0/16", "table", "100"}), 0);
    ASSERT_EQ(lab_.exec(devices_, {"ip", "rule", "add", "ipproto", "tcp", "lookup", "100"}), 0);
  }

  action([&] { return everyRecord([&](const ZIVDevice& r) { return r.linkState == c.busyLinkState; }); })
      .refreshAll();
  ASSERT_TRUE(everyRecord([&](const ZIVDevice& r) { return r.linkState == c.busyLinkState; }))
      << "the device workers were not all at work when Stop was pressed";
  ASSERT_EQ(runtime_->activeChannels(), kDevices);

  // Search: the engine stops every device's work and clears the table.
  const auto pressed = Clock::now();
  SearchController search(*manager_, runtime_->sending(), runtime_->receiving(), 1, 100);
  auto begun = std::async(std::launch::async, [&] { search.beginBroadcastSearch(); });
  // Within a loop wait or so; 20 s only tells that apart from the 60 s
  // time-outs on a loaded machine.
  ASSERT_EQ(begun.wait_for(20s), std::future_status::ready) << "the search waited for the device work";
  RecordProperty("searchStartedAfterMs", millisecondsSince(pressed));
  // Not merely left behind: the stopped channels end, each within a loop
  // wait or so (the records found again have none yet).
  EXPECT_TRUE(waitUntil([&] { return runtime_->activeChannels() == 0; }, 20s));
  RecordProperty("channelsEndedAfterMs", millisecondsSince(pressed));

  // And it runs: the devices answer it into the emptied table.
  EXPECT_TRUE(waitUntil([&] { return records().size() == kDevices; }, 30s));
  search.endBroadcastSearch();
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SilentDevicesTest,
    ::testing::Values(SilentCase{"ConnectionsNeverAnswered", {}, true, 1},
                      SilentCase{"RequestsNeverAnswered", {"--no-answer-every", "1"}, false, 2}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

// --- A stop the next steps must not undo ------------------------------------

TEST_F(DeviceWorkStopTest, StoppedDeviceWorkIsNotTakenUpAgainByTheChannelOpeningThatFollows) {
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  ZIVDevice& record = *records().front();
  {
    // As the login pass leaves it: a channel, no thread yet.
    Guard guard(record.sendLock);
    record.channel = std::make_unique<TcpClient>(record.deviceIp, ApPort::deviceCommand, manager_->replyHandlers(),
                                                 manager_->deviceSettings());
  }
  stopDeviceWork(record);

  // A device thread woken before the stop gets here only after it.
  EXPECT_EQ(openChannel(record, 5, *manager_), ChannelOpening::stopped);
  Guard guard(record.sendLock);
  EXPECT_TRUE(record.channel->stop);
  EXPECT_EQ(record.channel->device, nullptr);  // the record stays let go
  EXPECT_EQ(record.linkState, 0);              // no connection was made
}

TEST_F(DeviceWorkStopTest, AThreadAskedToEndOpensNoChannel) {
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  ZIVDevice& record = *records().front();

  // Stopped before it had a channel: the check runs where the channel is made.
  EXPECT_EQ(openChannel(record, 5, *manager_, [] { return true; }), ChannelOpening::stopped);
  EXPECT_EQ(record.linkState, 0);
}

TEST_F(DeviceWorkStopTest, WorkAskedForAfterAStopRuns) {
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  ZIVDevice& record = *records().front();
  {
    Guard guard(record.sendLock);
    record.channel = std::make_unique<TcpClient>(record.deviceIp, ApPort::deviceCommand, manager_->replyHandlers(),
                                                 manager_->deviceSettings());
    record.channel->stop = true;  // e.g. the end of an earlier refresh
  }

  startOrWakeDeviceThread(record, *manager_);
  EXPECT_TRUE(waitUntil([&] { return record.loginState == 1 && dynamicInformationAnswered(record); }, 15s));
}

// --- A device whose address changed ----------------------------------------

std::string pageValue(ZIVDevice& record, const std::string& label) {
  Guard guard(record.infoLock);
  for (const auto& [group, entries] : record.dynaInfo.entriesOfGroup) {
    for (const Entry& entry : entries.entries) {
      if (entry.label == label) return entry.value;
    }
  }
  return "";
}

std::string addressOf(ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}

TEST_F(DeviceWorkStopTest, ADeviceGivenANewAddressIsRefreshedThereAndStaysUnlocked) {
  const std::string moved = "198.18.1.77";
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  manager_->deviceSettings().connectTimeoutSeconds = 10;  // the refresh warns only when this passes
  ZIVDevice& record = *records().front();
  startOrWakeDeviceThread(record, *manager_);
  ASSERT_TRUE(waitUntil([&] { return record.loginState == 1 && dynamicInformationAnswered(record); }, 15s));

  // The IP dialog's set, carried by the device thread.
  const RequestId set = setStaticIp(record, moved, "255.255.0.0", "", "", "");
  ASSERT_TRUE(set);
  startOrWakeDeviceThread(record, *manager_);
  ASSERT_TRUE(waitUntil([&] { return resultOf(record, *set).has_value(); }, 15s));
  EXPECT_EQ(resultOf(record, *set)->status, 0);

  // A search whose replies refresh the record that is already listed.
  runtime_->sending().update(1);
  EXPECT_TRUE(waitUntil([&] { return addressOf(record) == moved; }, 15s));
  runtime_->sending().update(0);
  ASSERT_TRUE(waitUntil([&] { return record.linkState == 0; }, 15s));

  // Every refresh reaches the device at its new address, not only the first.
  for (int refresh = 1; refresh <= 2; ++refresh) {
    {
      Guard guard(record.infoLock);
      record.dynaInfo = Page{};
    }
    actionUntilClosed().refresh(record);
    EXPECT_TRUE(messages_.warnings.empty()) << "refresh " << refresh << ": " << messages_.last();
    EXPECT_EQ(pageValue(record, "IP address"), moved) << "refresh " << refresh;
    EXPECT_EQ(record.loginState, 1) << "refresh " << refresh;
    EXPECT_TRUE(waitUntil([&] { return record.linkState == 0; }, 15s)) << "refresh " << refresh;
  }
  Guard guard(record.sendLock);
  EXPECT_EQ(record.channel->host(), moved);
}

}  // namespace
