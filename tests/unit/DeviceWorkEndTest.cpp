// How device work ends without the window thread waiting for it: records
// that leave a table are destroyed on the reaper's thread, and a device
// thread that cannot be started is reported and leaves its record usable.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "device/DeviceWorker.h"
#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using device_replies::header;
using device_replies::reply;

namespace {

const std::string kMac = "00-90-E8-00-00-01";

// Opened once, by the test or by its end.
class Gate {
 public:
  void open() {
    std::lock_guard hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitOpen(std::chrono::milliseconds timeout) {
    std::unique_lock hold(lock_);
    return changed_.wait_for(hold, timeout, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A device thread still inside its network I/O: its destruction (the wait
// for the thread to end) lasts until `release` opens.
class BusyDeviceWorker : public DeviceWorker {
 public:
  BusyDeviceWorker(Gate& release, Gate& destroyed) : release_(release), destroyed_(destroyed) {}
  ~BusyDeviceWorker() override {
    release_.waitOpen(60s);
    destroyed_.open();
  }
  void wake() override {}
  void requestTerminate() override {}
  bool connectFailed() const override { return false; }
  bool ending() const override { return false; }

 private:
  Gate& release_;
  Gate& destroyed_;
};

struct LeavingCase {
  std::string name;
  DeviceTableId table;  // the table the busy record is in
  std::function<void(SearchManager&)> leave;
};

class RecordLeavingTest : public ::testing::TestWithParam<LeavingCase> {};

TEST_P(RecordLeavingTest, TheCallerDoesNotWaitForTheRecordsDeviceThread) {
  const LeavingCase& c = GetParam();
  SearchManager manager;
  manager.replyIntake(reply(kMac, "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  if (c.table == DeviceTableId::directed) manager.replyIntake(reply(kMac, "198.18.4.9"), header(1, 1), SearchMode::addressList);
  Gate release;
  Gate destroyed;
  manager.find(kMac, c.table)->deviceThread = std::make_unique<BusyDeviceWorker>(release, destroyed);

  auto leaving = std::async(std::launch::async, [&] { c.leave(manager); });
  struct OpenAtEnd {
    Gate& gate;
    ~OpenAtEnd() { gate.open(); }
  } openAtEnd{release};  // lets a caller that does wait finish when the test fails

  ASSERT_EQ(leaving.wait_for(20s), std::future_status::ready) << "the caller waited for the device thread";
  EXPECT_EQ(manager.find(kMac, c.table), nullptr);
  EXPECT_FALSE(destroyed.waitOpen(0ms));  // still waiting, elsewhere
  release.open();
  EXPECT_TRUE(destroyed.waitOpen(20s));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RecordLeavingTest,
    ::testing::Values(LeavingCase{"ClearMainTable", DeviceTableId::main, [](SearchManager& m) { m.clear(DeviceTableId::main); }},
                      LeavingCase{"ClearDirectedTable", DeviceTableId::directed, [](SearchManager& m) { m.clear(DeviceTableId::directed); }},
                      LeavingCase{"Remove", DeviceTableId::main, [](SearchManager& m) { m.remove(kMac, DeviceTableId::main); }},
                      // The directed copy of a device the main table knows goes.
                      LeavingCase{"Merge", DeviceTableId::directed, [](SearchManager& m) { m.mergeDirectedIntoMain(); }}),
    [](const ::testing::TestParamInfo<LeavingCase>& info) { return info.param.name; });

TEST(RecordLeavingTest, DestroyingTheSearchEngineWaitsForRecordsStillBeingDestroyed) {
  Gate release;
  Gate destroyed;
  auto manager = std::make_unique<SearchManager>();
  manager->replyIntake(reply(kMac, "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  manager->find(kMac, DeviceTableId::main)->deviceThread = std::make_unique<BusyDeviceWorker>(release, destroyed);
  manager->clear(DeviceTableId::main);

  release.open();
  manager.reset();
  EXPECT_TRUE(destroyed.waitOpen(0ms));
}

bool hasThread(ZIVDevice& record) {
  std::lock_guard hold(record.workerLock);
  return record.deviceThread != nullptr;
}

TEST(DeviceThreadStartTest, AThreadThatCannotStartIsReportedAndTheRecordCountsAsNotReached) {
  testing_support::TempFolder logs("thread-start");
  SearchManager manager;
  manager.activityLog().setFolder(logs.path());
  testing_support::RecordingMessageSink sink;
  manager.setMessageSink(&sink);
  // Unparseable addresses: a thread that does start sends nothing anywhere.
  manager.replyIntake(reply("00-90-E8-00-00-01", ""), header(1, 1), SearchMode::broadcast);
  manager.replyIntake(reply("00-90-E8-00-00-02", ""), header(2, 1), SearchMode::broadcast);
  ZIVDevice& first = *manager.find("00-90-E8-00-00-01", DeviceTableId::main);
  ZIVDevice& second = *manager.find("00-90-E8-00-00-02", DeviceTableId::main);

  // A stack larger than the address space: the system refuses the thread.
  std::atomic<std::size_t>& stackBytes = manager.deviceSettings().deviceThreadStackBytes;
  const std::size_t usualStackBytes = stackBytes.exchange(std::size_t{1} << 50);
  startOrWakeDeviceThread(first, manager);
  startOrWakeDeviceThread(second, manager);
  stackBytes = usualStackBytes;

  for (ZIVDevice* record : {&first, &second}) {
    EXPECT_FALSE(hasThread(*record)) << record->macAddr;
    EXPECT_EQ(record->loginState, 2) << record->macAddr;  // shown locked, not waited for
    EXPECT_NE(testing_support::readFile(logs.path() / testing_support::todaysLogFileName())
                  .find("Cannot start the device thread of " + record->macAddr),
              std::string::npos)
        << record->macAddr;
  }
  // One warning on screen for a failure that hits every device at once.
  ASSERT_EQ(sink.warnings.size(), 1u);
  EXPECT_NE(sink.warnings[0].find("Cannot start the device thread of 00-90-E8-00-00-01"), std::string::npos);

  // Nothing is stuck: the next start-or-wake starts the thread.
  startOrWakeDeviceThread(first, manager);
  EXPECT_TRUE(hasThread(first));
  stopDeviceWork(first);
}

}  // namespace
