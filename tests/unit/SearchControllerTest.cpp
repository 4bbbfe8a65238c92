/*
 * Drives the search window's controller against a real SearchManager and two recording threads,
 * one sending and one receiving. show starts a search over, each tick advances the count and the
 * progress until the retry count is reached, and the window then closes and stops its timer; stop
 * closes it early. In address-list mode, counting waits until the sending thread reports its list
 * sent. Rows come from the manager table that matches the mode, and a version number tells the
 * window when to redraw them. Beginning and ending a broadcast search empty the main table and
 * switch the sending thread.
 */
#include "discovery/SearchController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "registry/SearchThreadControl.h"
#include "support/DeviceReplies.h"

using device_replies::header;
using device_replies::reply;

namespace {

// Records what the search engine asks of a UDP thread.
class FakeSearchThread : public SearchThreadControl {
 public:
  // Each override only records what it was asked. A test sets listSent and replySeen to steer the
  // controller and reads the other fields back.
  void update(int value) override { updates.push_back(value); }
  void sendOnce() override { ++requestsOnce; }
  void setReceiveEnabled(bool enabled) override { receiveEnabled = enabled; }
  void setSearchMode(std::uint8_t mode) override { searchMode = mode; }
  void setTargetAddress(const std::string& address) override { targetAddress = address; }
  void setTargetList(const std::vector<std::string>& list) override { targetList = list; }
  bool isListSent() const override { return listSent; }
  bool isReplySeen() const override { return replySeen; }
  void clearReplySeen() override { replySeen = false; }

  std::vector<int> updates;
  int requestsOnce = 0;
  // receiveEnabled starts true so a test can see the controller turn it off.
  bool receiveEnabled = true;
  std::uint8_t searchMode = 0;
  std::string targetAddress;
  std::vector<std::string> targetList;
  bool listSent = false;
  bool replySeen = false;
};

class SearchControllerTest : public ::testing::Test {
 protected:
  // The two fakes serve as the sending and the receiving thread for every controller built here;
  // the interval defaults to 1000 ms.
  SearchController controllerWith(int retryCount, int intervalMs = 1000) {
    return SearchController(manager, sending, receiving, retryCount, intervalMs);
  }

  SearchManager manager;
  FakeSearchThread sending;
  FakeSearchThread receiving;
};

}  // namespace

TEST_F(SearchControllerTest, ProgressStepsFromTenAndTheLastTickCloses) {
  struct Case {
    int retryCount;
    int step;
    std::vector<int> progressAfterTicks;
  };
  // The step is 90 divided by the retry count, rounded down, and progress starts at 10. For 4
  // retries the step is 22, so the window closes at 98, not 100, on the fourth tick.
  const Case cases[] = {
      {5, 18, {28, 46, 64, 82, 100}},
      {3, 30, {40, 70, 100}},
      {4, 22, {32, 54, 76, 98}},
      {1, 90, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retryCount);
    SearchController controller = controllerWith(c.retryCount);
    EXPECT_EQ(controller.maxCount(), c.retryCount);
    EXPECT_EQ(controller.progressStep(), c.step);
    EXPECT_EQ(controller.progress(), 10);
    controller.show();
    for (std::size_t tick = 0; tick < c.progressAfterTicks.size(); ++tick) {
      EXPECT_FALSE(controller.closed());
      controller.tick();
      EXPECT_EQ(controller.progress(), c.progressAfterTicks[tick]);
      EXPECT_EQ(controller.count(), static_cast<int>(tick + 1));
    }
    EXPECT_TRUE(controller.closed());
    EXPECT_FALSE(controller.timerRunning());
    controller.tick();  // a late tick changes nothing
    EXPECT_EQ(controller.count(), c.retryCount);
  }
}

TEST_F(SearchControllerTest, RetryCountOfZeroOrLessCountsAsOne) {
  for (const int retryCount : {0, -3}) {
    SCOPED_TRACE(retryCount);
    // The retry count is used as 1, so one tick of step 90 reaches 100 and closes the window. The
    // parameter text still shows the value that was given.
    SearchController controller = controllerWith(retryCount, 250);
    EXPECT_EQ(controller.maxCount(), 1);
    EXPECT_EQ(controller.progressStep(), 90);
    EXPECT_EQ(controller.parameterText(),
              "Retry count = " + std::to_string(retryCount) + ", retry interval = 250 (ms)");
    controller.show();
    controller.tick();
    EXPECT_TRUE(controller.closed());
    EXPECT_EQ(controller.progress(), 100);
  }
}

TEST_F(SearchControllerTest, FirstTickEnablesStopAndTheTimerRunsOn) {
  SearchController controller = controllerWith(5, 1000);
  EXPECT_EQ(controller.parameterText(), "Retry count = 5, retry interval = 1000 (ms)");
  EXPECT_EQ(controller.timerIntervalMs(), 1000);
  controller.show();
  // Stop stays disabled until the first tick. After stop, the timer halts and a later tick no
  // longer counts.
  EXPECT_FALSE(controller.stopEnabled());
  EXPECT_TRUE(controller.timerRunning());
  controller.tick();
  EXPECT_TRUE(controller.stopEnabled());
  EXPECT_TRUE(controller.timerRunning());

  controller.stop();
  EXPECT_TRUE(controller.closed());
  EXPECT_FALSE(controller.timerRunning());
  controller.tick();
  EXPECT_EQ(controller.count(), 1);
}

TEST_F(SearchControllerTest, AddressListModeWaitsForTheWholeFirstPassEvenAfterAReply) {
  // A long range takes more than ten seconds per pass: counting from the
  // first reply would close the window before the later addresses were asked.
  sending.listSent = false;
  receiving.replySeen = false;
  SearchController controller = controllerWith(3);
  controller.setMode(SearchMode::addressList);
  controller.show();
  // Ticks before the list is sent leave the count at 0 and progress at 10, with or without a reply
  // seen, while stop is already enabled.
  for (int i = 0; i < 4; ++i) controller.tick();
  receiving.replySeen = true;
  for (int i = 0; i < 4; ++i) controller.tick();
  EXPECT_EQ(controller.count(), 0);
  EXPECT_EQ(controller.progress(), 10);
  EXPECT_TRUE(controller.stopEnabled());
  EXPECT_TRUE(controller.timerRunning());

  sending.listSent = true;
  // The first tick that sees the list sent counts 1 and adds the step of 30.
  controller.tick();
  EXPECT_EQ(controller.count(), 1);
  EXPECT_EQ(controller.progress(), 40);

  // The next pass clears the flag again: the window still counts on.
  sending.listSent = false;
  controller.tick();
  EXPECT_EQ(controller.count(), 2);

  // A new showing waits for the first pass of its own search.
  controller.show();
  controller.tick();
  EXPECT_EQ(controller.count(), 0);
}

TEST_F(SearchControllerTest, OtherModesDoNotWaitForTheAddressList) {
  SearchController controller = controllerWith(3);
  controller.setMode(SearchMode::oneAddress);
  controller.show();
  controller.tick();
  EXPECT_EQ(controller.count(), 1);
}

TEST_F(SearchControllerTest, RowsListTheTableOfTheModeInMacOrder) {
  // The third argument picks the table: 0 files the reply in the main table and 1 in the directed
  // one, as the broadcast test below shows.
  manager.replyIntake(reply("00-90-E8-00-00-0B", "198.18.4.11"), header(11, 1), 0);
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), 0);
  manager.replyIntake(reply("00-90-E8-00-00-33", "198.18.4.51"), header(51, 1), 1);

  SearchController broadcast = controllerWith(5);
  broadcast.show();
  // Rows are read on a tick, so they are empty right after show. After the tick they are sorted by
  // MAC (02 before 0B) and numbered from 1.
  EXPECT_TRUE(broadcast.rows().empty());
  broadcast.tick();
  ASSERT_EQ(broadcast.rows().size(), 2u);
  EXPECT_EQ(broadcast.rows()[0].number, 1);
  EXPECT_EQ(broadcast.rows()[0].macAddr, "00-90-E8-00-00-02");
  EXPECT_EQ(broadcast.rows()[0].deviceIp, "198.18.4.2");
  EXPECT_EQ(broadcast.rows()[0].modelName, "ZIV-AP-5200");
  EXPECT_EQ(broadcast.rows()[0].netMask, "255.255.255.0");
  EXPECT_EQ(broadcast.rows()[1].number, 2);
  EXPECT_EQ(broadcast.rows()[1].macAddr, "00-90-E8-00-00-0B");

  SearchController directed = controllerWith(5);
  directed.setMode(SearchMode::oneAddress);
  directed.show();
  directed.tick();
  ASSERT_EQ(directed.rows().size(), 1u);
  EXPECT_EQ(directed.rows()[0].macAddr, "00-90-E8-00-00-33");

  // Showing again starts over.
  directed.show();
  EXPECT_EQ(directed.count(), 0);
  EXPECT_TRUE(directed.rows().empty());
}

// The window redraws its list only when the rows' version moved: every change
// of a row must move it, also one that leaves the number of rows alone.
TEST_F(SearchControllerTest, RowsVersionMovesWithEveryChangeOfTheRows) {
  SearchController controller = controllerWith(10);
  controller.show();
  std::uint64_t drawn = controller.rowsVersion();
  // Ticks once and reports whether the version moved since the one last drawn, then records the
  // new version as drawn.
  const auto tickChanges = [&] {
    controller.tick();
    const bool moved = controller.rowsVersion() != drawn;
    drawn = controller.rowsVersion();
    return moved;
  };

  EXPECT_FALSE(tickChanges());  // nothing found yet
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), 0);
  EXPECT_TRUE(tickChanges());
  // An identical reply leaves the rows as they were, so the version stays. A new address or model
  // name for the same MAC changes one row without changing the row count, and must still move the
  // version.
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), 0);  // the same reply again
  EXPECT_FALSE(tickChanges());

  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.9.9"), header(2, 1), 0);  // a new address
  EXPECT_TRUE(tickChanges());
  ASSERT_EQ(controller.rows().size(), 1u);
  EXPECT_EQ(controller.rows()[0].deviceIp, "198.18.9.9");

  AP_SEARCH_DATA renamed = reply("00-90-E8-00-00-02", "198.18.9.9");
  renamed.modelName = "ZIV-C10";
  manager.replyIntake(renamed, header(2, 1), 0);
  EXPECT_TRUE(tickChanges());

  controller.show();  // starting over empties the list
  // show empties the rows at once, without a tick, and that too moves the version.
  EXPECT_NE(controller.rowsVersion(), drawn);
}

TEST_F(SearchControllerTest, BroadcastSearchEmptiesTheMainTableAndDrivesTheSendingThread) {
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), 0);
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), 1);
  int stopped = 0;
  manager.setDeviceWorkStopper([&](ZIVDevice&) { ++stopped; });
  SearchController controller = controllerWith(5);

  // The stopper runs for both recorded devices, one in each table, yet only the main table is
  // emptied. The sending thread gets update(1) and receiving off, and the receiving thread is left
  // alone.
  controller.beginBroadcastSearch();
  EXPECT_EQ(stopped, 2);
  EXPECT_TRUE(manager.table(DeviceTableId::main).empty());
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 1u);
  EXPECT_EQ(sending.updates, std::vector<int>{1});
  EXPECT_FALSE(sending.receiveEnabled);
  EXPECT_TRUE(receiving.updates.empty());

  sending.receiveEnabled = true;
  // Ending sends update(0) and turns receiving off again, even though the test turned it back on.
  controller.endBroadcastSearch();
  EXPECT_EQ(sending.updates, (std::vector<int>{1, 0}));
  EXPECT_FALSE(sending.receiveEnabled);
}

TEST_F(SearchControllerTest, NoReplyNoticeOnlyAfterAWholeBroadcastSearchThatFoundNothing) {
  // Whether "nothing answered" is said at all depends on this machine having
  // an adapter; the namespace test of ziv-cli shows that case. Here: every
  // way a search must stay quiet.
  struct Case {
    const char* name;
    std::uint8_t mode;
    bool deviceFound;
    bool stoppedByUser;
  };
  const Case cases[] = {
      {"a device answered", SearchMode::broadcast, true, false},
      {"stopped by the user", SearchMode::broadcast, false, true},
      {"directed search", SearchMode::oneAddress, false, false},
  };
  // Each case clears the main table and runs a two-retry search, which either ends on its second
  // tick or is stopped after the first. No case may leave a notice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.clear(DeviceTableId::main);
    SearchController controller = controllerWith(2);
    controller.setMode(c.mode);
    controller.show();
    if (c.deviceFound) manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), 0);
    controller.tick();
    if (c.stoppedByUser) controller.stop();
    else controller.tick();
    EXPECT_TRUE(controller.closed());
    EXPECT_EQ(controller.noReplyNotice(), "");
  }
}
