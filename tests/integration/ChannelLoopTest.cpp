// The channel loop against ziv-sim's devices: one thread serves many
// records, each device sees what a device thread would have sent it, a
// worker attached under the table lock does not wait for the loop, failed
// connects count as not reached, and a stop ends a pending connect at once.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceRequests.h"
#include "management/queryManageDeviceInfoThread.h"
#include "operations/DeviceTCPThread.h"
#include "support/ProgramLabTest.h"
#include "support/SimCommandRecord.h"
#include "support/ThreadNames.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using Guard = platform::LockWithEntryCounter::Guard;
using testing_support::waitUntil;

namespace {

std::size_t deviceThreadCount() {
  std::size_t count = 0;
  for (const std::string& name : testing_support::threadNames()) count += name.starts_with("dev") ? 1 : 0;
  return count;
}

// The loop is the program's own (ProgramRuntime), in the utility namespace.
class ChannelLoopTest : public testing_support::ProgramLabTest {
 protected:
  static bool roundDone(const ZIVDevice& record) {
    return record.loginState == 1 && dynamicInformationAnswered(record) && record.linkState == 0;
  }

  testing_support::SimCommandRecord commands_{data_.path() / "commands.txt"};
};

TEST_F(ChannelLoopTest, OneThreadServesEveryRecordAndEachDeviceSeesTheExchangeOfADeviceThread) {
  constexpr std::size_t kDevices = 20;
  startSim({"--count", std::to_string(kDevices), "--net", "198.18.1.0/24", "--record-commands",
            commands_.file().string()});
  searchFor(kDevices);
  const DeviceWorkerStart inLoop = manager_->deviceWorkerStart();
  ASSERT_TRUE(inLoop);
  const std::vector<ZIVDevice*> all = records();
  const std::vector<ZIVDevice*> byThread(all.begin(), all.begin() + kDevices / 2);
  const std::vector<ZIVDevice*> byLoop(all.begin() + kDevices / 2, all.end());

  // Two rounds: the first logs in, the second asks a logged-in device.
  for (int round = 1; round <= 2; ++round) {
    // The management service's poll: without the loop (a device thread
    // each), and with it.
    manager_->setDeviceWorkerStart({});
    for (ZIVDevice* record : byThread) pollManagedDevice(*record, *manager_);
    manager_->setDeviceWorkerStart(inLoop);
    for (ZIVDevice* record : byLoop) pollManagedDevice(*record, *manager_);
    // Each round asks for a new dynamic information: its answer ends it.
    for (ZIVDevice* record : all) {
      ASSERT_TRUE(waitUntil([&] { return roundDone(*record); }, 20s)) << record->macAddr << " round " << round;
    }
  }
  EXPECT_EQ(deviceThreadCount(), byThread.size());
  EXPECT_TRUE(waitUntil([&] { return runtime_->activeChannels() == 0; }, 5s));

  for (std::size_t i = 0; i < byLoop.size(); ++i) {
    const std::vector<std::string> fromThread = commands_.lines("", byThread[i]->macAddr);
    EXPECT_FALSE(fromThread.empty());
    EXPECT_EQ(commands_.lines("", byLoop[i]->macAddr), fromThread) << byLoop[i]->macAddr;
  }
}

TEST_F(ChannelLoopTest, AWorkerAttachedUnderTheTableLockDoesNotWaitForTheLoop) {
  startSim({"--count", "2", "--net", "198.18.1.0/24"});
  searchFor(2);
  ZIVDevice& first = *records().front();
  ZIVDevice& second = *records().back();

  // The login pass starts workers while it holds the table lock; the loop,
  // preparing the first channel, waits for that lock (host entries).
  manager_->lock();
  startOrWakeDeviceThread(first, *manager_);
  ASSERT_TRUE(waitUntil(
      [&] {
        Guard guard(first.sendLock);
        return first.channel && first.channel->device == &first;
      },
      10s));
  auto attached = std::async(std::launch::async, [&] { startOrWakeDeviceThread(second, *manager_); });
  const bool returned = attached.wait_for(10s) == std::future_status::ready;
  manager_->unlock();
  EXPECT_TRUE(returned) << "the attach waited for the loop";

  for (ZIVDevice* record : {&first, &second}) {
    EXPECT_TRUE(waitUntil([&] { return roundDone(*record); }, 20s)) << record->macAddr;
  }
}

struct FailedConnect {
  std::string name;
  std::string address;  // where the record points
};

class ChannelLoopConnectTest : public ChannelLoopTest, public ::testing::WithParamInterface<FailedConnect> {};

TEST_P(ChannelLoopConnectTest, AConnectThatFailsCountsAsNotReached) {
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  manager_->deviceSettings().connectTimeoutSeconds = 1;
  ZIVDevice& record = *records().front();
  {
    Guard guard(record.infoLock);
    record.deviceIp = GetParam().address;
  }

  startOrWakeDeviceThread(record, *manager_);
  ASSERT_TRUE(waitUntil([&] { return record.loginState == 2; }, 20s));
  std::lock_guard hold(record.workerLock);
  ASSERT_NE(record.deviceThread, nullptr);
  EXPECT_TRUE(record.deviceThread->connectFailed());
  EXPECT_EQ(record.linkState, 3);
  EXPECT_EQ(record.linkResult, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, ChannelLoopConnectTest,
    ::testing::Values(FailedConnect{"Refused", "198.18.0.2"},  // the devices' end: nothing listens there
                      FailedConnect{"TimedOut", "198.18.200.200"}),  // nobody has the address
    [](const ::testing::TestParamInfo<FailedConnect>& info) { return info.param.name; });

TEST_F(ChannelLoopTest, AStopEndsAPendingConnectAndLaterWorkRunsInANewWorker) {
  startSim({"--count", "1", "--net", "198.18.1.0/24"});
  searchFor(1);
  manager_->deviceSettings().connectTimeoutSeconds = 60;
  // Answers to connection attempts never leave the devices' namespace.
  ASSERT_EQ(lab_.exec(devices_, {"ip", "route", "add", "blackhole", "198.18.0.0/16", "table", "100"}), 0);
  ASSERT_EQ(lab_.exec(devices_, {"ip", "rule", "add", "ipproto", "tcp", "lookup", "100"}), 0);
  ZIVDevice& record = *records().front();

  startOrWakeDeviceThread(record, *manager_);
  ASSERT_TRUE(waitUntil([&] { return record.linkState == 1; }, 10s));
  stopDeviceWork(record);
  // Within a loop wait or so; 20 s only tells that apart from the 60 s time-out.
  EXPECT_TRUE(waitUntil([&] { return record.linkState == 0 && runtime_->activeChannels() == 0; }, 20s));
  EXPECT_NE(record.loginState, 2);  // given up, not failed

  ASSERT_EQ(lab_.exec(devices_, {"ip", "rule", "del", "ipproto", "tcp", "lookup", "100"}), 0);
  startOrWakeDeviceThread(record, *manager_);
  EXPECT_TRUE(waitUntil([&] { return roundDone(record); }, 20s));
}

}  // namespace
