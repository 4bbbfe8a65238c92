// The program's threads carry names that top -H and a debugger show: the
// three UDP threads by their role, the other workers by their job.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/WindowThreadDispatcher.h"
#include "device/DeviceRequests.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RefreshAction.h"
#include "support/BlockingWaitWindow.h"
#include "support/ProgramLabTest.h"
#include "support/RecordingMessageSink.h"
#include "support/ThreadNames.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

// Names from `expected` not (yet) among the process's threads, after
// waiting up to 10 s for all of them.
std::set<std::string> missingNames(const std::set<std::string>& expected) {
  std::set<std::string> missing;
  testing_support::waitUntil(
      [&] {
        const std::vector<std::string> listed = testing_support::threadNames();
        const std::set<std::string> names(listed.begin(), listed.end());
        missing.clear();
        std::set_difference(expected.begin(), expected.end(), names.begin(), names.end(),
                            std::inserter(missing, missing.begin()));
        return missing.empty();
      },
      10s);
  return missing;
}

// Looks for the names while the refresh worker runs, then presses "Stop".
class NameCheckingWindow : public BlockingWaitWindow {
 public:
  NameCheckingWindow(std::set<std::string> expected, std::set<std::string>& missing)
      : expected_(std::move(expected)), missing_(missing) {}
  void showModal() override {
    missing_ = missingNames(expected_);
    closeWindow();
    BlockingWaitWindow::showModal();
  }

 private:
  std::set<std::string> expected_;
  std::set<std::string>& missing_;
};

using ThreadNamesTest = testing_support::ProgramLabTest;

TEST_F(ThreadNamesTest, EveryThreadOfTheProgramIsNamed) {
  // Slow answers keep the refresh worker waiting while the names are read.
  startSim({"--count", "2", "--net", "198.18.1.0/24", "--reply-delay-ms", "1000"});
  searchFor(2);
  for (ZIVDevice* record : records()) startOrWakeDeviceThread(*record, *manager_);

  DirectDispatcher dispatcher;
  testing_support::RecordingMessageSink messages;
  std::set<std::string> missing;
  RefreshAction action(*manager_, dispatcher, messages, [&] {
    return std::make_unique<NameCheckingWindow>(
        std::set<std::string>{"receiving", "sending", "logging", "channel loop", "refresh all"},
        missing);
  });
  action.refreshAll();
  EXPECT_TRUE(missing.empty()) << "not named: " << *missing.begin();

  // Records that leave the table are destroyed by a worker of their own.
  manager_->stopDeviceWorkOfAllRecords();
  manager_->clear(DeviceTableId::main);
  EXPECT_TRUE(missingNames({"record reaper"}).empty());
}

}  // namespace
