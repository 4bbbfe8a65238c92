// The processing window's three waits and their tick limits: a set result
// (mode 0), logins (mode 1), a worker's done flag (mode 2).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "operations/ProcessController.h"
#include "operations/RecordChannel.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"

namespace {

using testing_support::RecordingMessageSink;

// One wait run tick by tick; `atTick` changes the world before tick n (from 1).
struct WaitRun {
  int ticks = 0;
  std::optional<bool> result;
  bool visible = true;
  int progress = 0;
  std::vector<std::string> messages;
};

// Runs a wait tick by tick. atTick runs before each tick, so a change made at tick n is seen by
// tick n. The loop stops when the wait ends or after 50 ticks, a cap above every limit used here,
// so a wait that never ends cannot hang the test. Result, visibility and progress are read once
// the loop is over.
WaitRun runUntilEnd(ProcessController& wait, const std::function<void(int)>& atTick) {
  RecordingMessageSink sink;
  WaitRun run;
  while (!wait.ended() && run.ticks < 50) {
    ++run.ticks;
    atTick(run.ticks);
    wait.tick(sink);
  }
  run.result = wait.result();
  run.visible = wait.visible();
  run.progress = wait.progress();
  run.messages = sink.all;
  return run;
}

class ProcessControllerTest : public ::testing::Test {
 protected:
  // Feeds a device reply through replyIntake and returns the record from the main table.
  ZIVDevice& device(const std::string& mac, const std::string& ip) {
    manager_.replyIntake(device_replies::reply(mac, ip), device_replies::header(1, 1), 0);
    return *manager_.find(mac, DeviceTableId::main);
  }
  SearchManager manager_;
};

TEST_F(ProcessControllerTest, ModeZeroEndsWithTheSetResultOrAtItsLimit) {
  struct Case {
    const char* name;
    int answerAtTick;  // 0: never
    std::uint8_t status;
    int ticks;
    bool ok;
    std::string message;
    int progress;
  };
  // Traces: an answer at tick 4 ends the wait at tick 4 with progress 100. Status 255 fails at the
  // tick it arrives. With no answer, all 5 ticks pass and the wait fails with the bar left at 50.
  const Case cases[] = {
      {"accepted at once", 1, 0, 1, true, "Assign IP address OK.", 100},
      {"accepted at tick 4", 4, 0, 4, true, "Assign IP address OK.", 100},
      {"error in the reply", 2, 255, 2, false, "Assign IP address failed.", 100},
      {"no answer", 0, 0, 5, false, "Assign IP address failed.", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZIVDevice& record = device("00-90-E8-00-00-01", "198.18.1.1");
    // The channel must exist before storeResult can be called on it.
    ensureChannel(record, manager_);
    const std::uint32_t id = 7;
    ProcessController wait = ProcessController::forSetResult(record, id, 5);
    const WaitRun run = runUntilEnd(wait, [&](int tick) {
      // The result is stored under the same id the controller waits on.
      if (tick == c.answerAtTick) record.channel->storeResult(id, c.status, ApCommand::setReply, "");
    });
    EXPECT_EQ(run.ticks, c.ticks);
    EXPECT_EQ(run.result, c.ok);
    EXPECT_FALSE(run.visible);
    EXPECT_EQ(run.progress, c.progress);
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    // Drops the result stored under id 7, which every case reuses.
    record.channel->forget(id);
  }
}

TEST_F(ProcessControllerTest, ModeOneWaitsUntilEveryDeviceIsLoggedInOrFiveTicksPassed) {
  struct Case {
    const char* name;
    int firstLoginAtTick;   // 0: never
    int secondLoginAtTick;  // 0: never
    int ticks;
    bool ok;
    std::vector<std::string> messages;
    std::size_t stillLocked;
  };
  const Case cases[] = {
      {"both at once", 1, 1, 1, true, {"Unlock OK."}, 0},
      {"one late", 1, 3, 3, true, {"Unlock OK."}, 1},
      {"one never", 1, 0, 5, false, {"Unlock failed."}, 1},
      {"none", 0, 0, 5, false, {"Unlock failed."}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZIVDevice& first = device("00-90-E8-00-00-01", "198.18.1.1");
    ZIVDevice& second = device("00-90-E8-00-00-02", "198.18.1.2");
    // In these cases 2 stands for locked and 1 for logged in.
    first.loginState = 2;
    second.loginState = 2;
    // The wait ends as soon as both devices are logged in. For example, "one late" ends at tick 3,
    // when the second device logs in, rather than running all five ticks.
    ProcessController wait = ProcessController::forUnlocks({&first, &second}, 5);
    const WaitRun run = runUntilEnd(wait, [&](int tick) {
      if (tick == c.firstLoginAtTick) first.loginState = 1;
      if (tick == c.secondLoginAtTick) second.loginState = 1;
    });
    EXPECT_EQ(run.ticks, c.ticks);
    EXPECT_EQ(run.result, c.ok);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_EQ(wait.stillLocked().size(), c.stillLocked);
    EXPECT_EQ(run.visible, c.ok);  // hidden before "Unlock failed."
  }
}

TEST_F(ProcessControllerTest, ModeTwoFollowsTheWorkersFlag) {
  std::atomic<bool> done{false};
  // A null flag ends the wait on its first tick as failed, with no message.
  ProcessController none = ProcessController::forWorker(nullptr, 5);
  WaitRun run = runUntilEnd(none, [](int) {});
  EXPECT_EQ(run.ticks, 1);
  EXPECT_EQ(run.result, false);
  EXPECT_TRUE(run.messages.empty());

  ProcessController finishing = ProcessController::forWorker(&done, 5);
  // done becomes true only at tick 3. The wait ends there with result true, progress 100 and
  // outcome 0.
  run = runUntilEnd(finishing, [&](int tick) { done = tick == 3; });
  EXPECT_EQ(run.ticks, 3);
  EXPECT_EQ(run.result, true);
  EXPECT_EQ(run.progress, 100);
  EXPECT_EQ(finishing.outcome(), 0);

  done = false;
  // The flag is never set, so the limit of 4 ticks runs out. The result is false, the outcome is
  // -1, and no message is given.
  ProcessController stuck = ProcessController::forWorker(&done, 4);
  run = runUntilEnd(stuck, [](int) {});
  EXPECT_EQ(run.ticks, 4);
  EXPECT_EQ(run.result, false);
  EXPECT_EQ(stuck.outcome(), -1);
  EXPECT_TRUE(run.messages.empty());
}

// A long accessory wait: the bar starts over once full instead of sitting
// at 100 for the rest of the wait.
TEST_F(ProcessControllerTest, TheBarStartsOverOnceFull) {
  std::atomic<bool> done{false};
  // With a limit of 40 and a flag that is never set, the 14 ticks below stay inside the limit, so
  // every progress value comes from a running wait.
  ProcessController writing = ProcessController::forWorker(&done, 40);
  RecordingMessageSink messages;
  std::vector<int> shown;
  for (int tick = 0; tick < 14; ++tick) {
    writing.tick(messages);
    shown.push_back(writing.progress());
  }
  // The bar never exceeds 100 and rises over the first three ticks. The last value is below the
  // tenth, so the bar went back down somewhere after tick 10.
  EXPECT_LE(*std::max_element(shown.begin(), shown.end()), 100);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.begin() + 3));
  EXPECT_LT(shown.back(), shown[9]) << "the bar never started over";
}

}  // namespace
