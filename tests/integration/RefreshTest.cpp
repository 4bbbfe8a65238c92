// Refresh and Refresh All in process against ziv-sim's devices: the warning
// after the connection time-out, "Stop" during a refresh, and Refresh All
// closing once the last device has answered with its page.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "device/DeviceRequests.h"
#include "device/TcpClient.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RefreshAction.h"
#include "support/BlockingWaitWindow.h"
#include "support/ProgramLabTest.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;
using Clock = std::chrono::steady_clock;

namespace {

class RecordingSink : public MessageSink {
 public:
  void warning(std::string_view text) override { record(text); }
  void information(std::string_view text) override { record(text); }
  bool question(std::string_view text) override {
    record(text);
    return false;
  }
  std::vector<std::pair<std::string, Clock::time_point>> copy() {
    std::lock_guard guard(lock_);
    return messages_;
  }

 private:
  void record(std::string_view text) {
    std::lock_guard guard(lock_);
    messages_.emplace_back(std::string(text), Clock::now());
  }
  std::mutex lock_;
  std::vector<std::pair<std::string, Clock::time_point>> messages_;
};

// Remembers when it was shown and closed beyond its own lifetime; with a
// `stopAfter`, the user presses "Stop" that long after the show.
struct WindowTimes {
  Clock::time_point shown;
  Clock::time_point closed;
  // Runs as the window closes, on the thread that closes it.
  std::function<void()> atClose;
};

class ObservedWaitWindow : public BlockingWaitWindow {
 public:
  ObservedWaitWindow(WindowTimes& times, std::optional<Clock::duration> stopAfter)
      : times_(times), stopAfter_(stopAfter) {}
  void showModal() override {
    times_.shown = Clock::now();
    if (stopAfter_ && !waitUntilClosed(*stopAfter_)) closeWindow();
    BlockingWaitWindow::showModal();
    times_.closed = *closedAt();
  }
  void closeWindow() override {
    if (times_.atClose && isShowing()) times_.atClose();
    BlockingWaitWindow::closeWindow();
  }

 private:
  WindowTimes& times_;
  std::optional<Clock::duration> stopAfter_;
};

class RefreshTest : public testing_support::ProgramLabTest {
 protected:
  // Starts every record's device thread, as after a search, and waits until
  // `ready` holds for each.
  template <typename Ready>
  void startDeviceThreads(Ready ready) {
    for (ZIVDevice* record : records()) startOrWakeDeviceThread(*record, *manager_);
    for (ZIVDevice* record : records()) {
      ASSERT_TRUE(testing_support::waitUntil([&] { return ready(*record); }, 15s)) << record->macAddr;
    }
  }

  RefreshAction action(std::optional<Clock::duration> stopAfter = std::nullopt) {
    return RefreshAction(*manager_, dispatcher_, messages_,
                         [this, stopAfter] { return std::make_unique<ObservedWaitWindow>(times_, stopAfter); });
  }

  DirectDispatcher dispatcher_;
  RecordingSink messages_;
  WindowTimes times_;
};

bool channelRunning(const ZIVDevice& record) { return record.linkState == 2; }

TEST_F(RefreshTest, SilentDeviceIsReportedAfterTheConnectionTimeOut) {
  startSim({"--count", "1", "--net", "198.18.1.0/24", "--no-answer-every", "1"});
  searchFor(1);
  manager_->deviceSettings().connectTimeoutSeconds = 2;
  startDeviceThreads(channelRunning);
  ZIVDevice& record = *records().front();

  action().refresh(record);

  const auto messages = messages_.copy();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, "Query device info failed.");
  // 500 ms before the wake, then four steps of 500 ms: not before, and far
  // from the 10 s of the default setting.
  const auto warnedAfter = messages[0].second - times_.shown;
  RecordProperty("warnedAfterMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(warnedAfter).count()));
  EXPECT_GE(warnedAfter, 2400ms);
  EXPECT_LT(warnedAfter, 8s);
  EXPECT_GE(times_.closed, messages[0].second);  // the window stays up under the warning
  platform::LockWithEntryCounter::Guard guard(record.sendLock);
  ASSERT_NE(record.channel, nullptr);
  EXPECT_TRUE(record.dynaRequestId);  // the request went out on the record's channel
  EXPECT_TRUE(record.channel->stop);  // the loop ends at its next turn
}

TEST_F(RefreshTest, StopEndsTheRefreshWithoutAWarning) {
  startSim({"--count", "1", "--net", "198.18.1.0/24", "--no-answer-every", "1"});
  searchFor(1);
  manager_->deviceSettings().connectTimeoutSeconds = 60;
  startDeviceThreads(channelRunning);

  action(1250ms).refresh(*records().front());
  const auto endedAfterStop = Clock::now() - times_.closed;
  RecordProperty("endedAfterStopMs",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(endedAfterStop).count()));

  // The worker looks every 500 ms; it must not wait for the 60 s time-out.
  EXPECT_LT(endedAfterStop, 20s);
  EXPECT_TRUE(messages_.copy().empty());
}

TEST_F(RefreshTest, RefreshAllClosesOnceEveryDeviceHasAnsweredWithItsPage) {
  startSim({"--count", "4", "--net", "198.18.1.0/24", "--reply-delay-ms", "300"});
  searchFor(4);
  manager_->deviceSettings().connectTimeoutSeconds = 60;
  startDeviceThreads([](const ZIVDevice& record) {
    return record.loginState == 1 && dynamicInformationAnswered(record) && record.linkState != 2;
  });
  for (ZIVDevice* record : records()) {
    platform::LockWithEntryCounter::Guard guard(record->infoLock);
    record->dynaInfo = Page{};
  }
  const auto devicesWithAPage = [&] {
    std::size_t count = 0;
    for (ZIVDevice* record : records()) {
      platform::LockWithEntryCounter::Guard guard(record->infoLock);
      if (!record->dynaInfo.tabs.empty()) ++count;
    }
    return count;
  };
  std::optional<std::size_t> pagesAtClose;
  times_.atClose = [&] { pagesAtClose = devicesWithAPage(); };

  action().refreshAll();

  // Closed by the last answer: not before it, and not by the 60 s time-out.
  ASSERT_TRUE(pagesAtClose);
  EXPECT_EQ(*pagesAtClose, 4u);
  EXPECT_LT(times_.closed - times_.shown, 20s);
  for (ZIVDevice* record : records()) {
    platform::LockWithEntryCounter::Guard guard(record->infoLock);
    EXPECT_EQ(record->dynaInfo.tabs, (std::vector<std::string>{"Status", "Network"})) << record->macAddr;
  }
  EXPECT_TRUE(messages_.copy().empty());
}

}  // namespace
