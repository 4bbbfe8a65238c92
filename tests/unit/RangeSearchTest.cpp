// The automatic range search: the addresses a range stands for, the
// periods of the management threads, and the thread that sends to them.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "discovery/SearchManager.h"
#include "management/ManagementPeriods.h"
#include "management/RangeExpansion.h"
#include "management/searchRangeThread.h"
#include "support/QueuedDispatcher.h"
#include "support/RecordingMessageSink.h"
#include "support/RecordingSearchThread.h"
#include "support/WaitUntil.h"

namespace {

// Builds prefix+first through prefix+last, both ends included. For example, block("192.168.1.",
// 10, 12) gives .10, .11 and .12, and a first number greater than the last gives an empty list.
std::vector<std::string> block(const std::string& prefix, int first, int last) {
  std::vector<std::string> out;
  for (int d = first; d <= last; ++d) out.push_back(prefix + std::to_string(d));
  return out;
}

// Concatenates the parts in the order given, so an expected list that spans several third-octet
// blocks stays in ascending address order.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The enable flag is an int, so a case can store a value other than 0 or 1 and show how such a
// value is treated.
searchRangeModel range(int id, const char* start, const char* end, int enable) {
  searchRangeModel model;
  model.range_id = id;
  model.start_ip = start;
  model.end_ip = end;
  model.range_enable = enable;
  return model;
}

}  // namespace

TEST(RangeExpansionTest, ARangeStandsForTheAddressesOfItsBlocks) {
  struct Case {
    const char* start;
    const char* end;
    std::vector<std::string> addresses;
    bool invalid;
  };
  const std::vector<Case> cases = {
      {"192.168.1.10", "192.168.1.20", block("192.168.1.", 10, 20), false},
      {"192.168.1.200", "192.168.3.5",
       joined({block("192.168.1.", 200, 255), block("192.168.2.", 1, 255), block("192.168.3.", 1, 5)}), false},
      {"192.168.1.250", "192.168.2.3", joined({block("192.168.1.", 250, 255), block("192.168.2.", 1, 3)}), false},
      {"10.1.200.1", "10.2.5.1", {}, false},
      {"192.168.1.7", "192.168.1.7", {"192.168.1.7"}, false},
      {"192.168.1.9", "192.168.1.3", {}, false},
      {"192.168.001.010", "192.168.1.11", {"192.168.1.10", "192.168.1.11"}, false},
      {"0.0.0.0", "192.168.1.20", {}, true},
      {"192.168.1.10", "0.0.0.0", {}, true},
      {"192.168.1", "192.168.1.20", {}, true},
      {"192.168.1.10", "", {}, true},
  };
  for (const Case& entry : cases) {
    const RangeAddresses expanded = expandRange(entry.start, entry.end);
    EXPECT_EQ(expanded.addresses, entry.addresses) << entry.start << " - " << entry.end;
    EXPECT_EQ(expanded.invalid, entry.invalid) << entry.start << " - " << entry.end;
  }
}

TEST(RangeExpansionTest, TargetsAreTheEnabledRangesInIdOrder) {
  const std::map<int, searchRangeModel> ranges = {
      {1, range(1, "10.0.0.5", "10.0.0.6", 1)},
      {2, range(2, "10.0.9.1", "10.0.9.2", 0)},
      {3, range(3, "0.0.0.0", "10.0.0.9", 1)},
      {4, range(4, "10.0.0.1", "10.0.0.2", 1)},
      {5, range(5, "10.0.8.1", "10.0.8.1", 2)},
  };
  const SearchTargets targets = buildSearchTargets(ranges);
  EXPECT_EQ(targets.addresses, (std::vector<std::string>{"10.0.0.5", "10.0.0.6", "10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(targets.invalidRanges, 1);
}

TEST(ManagementPeriodsTest, StoredPeriodsOutsideOneToNinetyNineFallBack) {
  struct Case {
    int stored;
    int rangeSearch;
    int polling;
  };
  // Stored values from 1 to 99 are used as they are for both periods. Anything else falls back to
  // 5 seconds for the range search and 3 for polling, so 100 gives 5 and 3.
  const std::vector<Case> cases = {
      {0, 5, 3}, {-4, 5, 3}, {1, 1, 1}, {7, 7, 7}, {99, 99, 99}, {100, 5, 3}, {150, 5, 3},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(rangeSearchPeriodSeconds(entry.stored), entry.rangeSearch) << entry.stored;
    EXPECT_EQ(pollingPeriodSeconds(entry.stored), entry.polling) << entry.stored;
  }
}

// What the metrics page tells an alert about the polling: the period, unless
// the last cycle and the pause after it took longer.
TEST(ManagementPeriodsTest, PollingGapIsThePeriodOrTheLastCycleAndItsPause) {
  // Every case fits the larger of the period and the last cycle plus two seconds. Stored 7 with a
  // 6 s cycle gives max(7, 8) = 8, stored 1 with no cycle gives max(1, 2) = 2, and stored 0 first
  // falls back to 3.
  const struct {
    int stored;
    double lastCycle;
    double gap;
  } cases[] = {{0, 0, 3}, {1, 0, 2}, {7, 0.5, 7}, {7, 6, 8}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(pollingGapSeconds(c.stored, c.lastCycle), c.gap) << c.stored << " " << c.lastCycle;
  }
}

// The thread against a real database copy, with a sender that records what
// it would send and a reply server that records what it was told.
class RangeSearchThreadTest : public ManagementDatabaseFixture {
 protected:
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    // Range 1 is enabled and expands to three addresses, range 2 is enabled but invalid, and range
    // 3 is disabled with nine addresses. Both loads must succeed so the database holds these rows
    // before any thread is made.
    sql("insert into searchRange(range_id, start_ip, end_ip, range_enable) values"
        " (1, '198.18.4.10', '198.18.4.12', 1), (2, '0.0.0.0', '198.18.4.20', 1),"
        " (3, '198.18.5.1', '198.18.5.9', 0);");
    ASSERT_TRUE(database.loadProperties());
    ASSERT_TRUE(database.loadRanges());
  }

  // The sender runs on the worker thread, so it appends each target list under sentLock. The test
  // reads sent only under the same lock.
  std::unique_ptr<searchRangeThread> makeThread() {
    return std::make_unique<searchRangeThread>(manager, database, server, messages, dispatcher,
                                               [this](const std::vector<std::string>& targets) {
                                                 std::lock_guard hold(sentLock);
                                                 sent.push_back(targets);
                                               });
  }

  std::size_t sentCount() {
    std::lock_guard hold(sentLock);
    return sent.size();
  }

  SearchManager manager;
  testing_support::RecordingSearchThread server;
  testing_support::RecordingMessageSink messages;
  testing_support::QueuedDispatcher dispatcher;
  std::mutex sentLock;
  std::vector<std::vector<std::string>> sent;
};

TEST_F(RangeSearchThreadTest, SendsToTheEnabledRangesAndWarnsOnTheWindowThread) {
  database.setBoolProperty("ENABLE_AUTO_REFRESH", true);
  auto thread = makeThread();
  ASSERT_TRUE(thread->start());
  ASSERT_TRUE(testing_support::waitUntil([&] { return sentCount() >= 1; }));
  {
    std::lock_guard hold(sentLock);
    EXPECT_EQ(sent.front(), (std::vector<std::string>{"198.18.4.10", "198.18.4.11", "198.18.4.12"}));
  }
  // While the thread runs, the reply server is held in search mode 2 with receiving on; after the
  // stop, both are reset.
  EXPECT_EQ(server.searchMode, 2);
  EXPECT_TRUE(server.receiveEnabled);
  // The worker never shows the warning itself: it waits for the window thread.
  EXPECT_TRUE(messages.warnings.empty());
  // Exactly one call is posted, for the one invalid range. Only running it here, on the test
  // thread, shows the warning.
  ASSERT_EQ(dispatcher.pending(), 1u);
  dispatcher.runPosted();
  EXPECT_EQ(messages.warnings, (std::vector<std::string>{"IP is invalid."}));

  // The worker is ended by setting stopRequest and then calling waitFor. The server state is read
  // only after waitFor returns.
  thread->stopRequest = true;
  thread->waitFor();
  EXPECT_EQ(server.searchMode, 0);
  EXPECT_FALSE(server.receiveEnabled);
}

TEST_F(RangeSearchThreadTest, WithAutoRefreshOffTheThreadRunsAndSendsNothing) {
  database.setBoolProperty("ENABLE_AUTO_REFRESH", false);
  auto thread = makeThread();
  ASSERT_TRUE(thread->start());
  // Waiting for a due pass proves the worker has run at least one pass before the checks that
  // nothing was sent or posted.
  ASSERT_TRUE(testing_support::waitUntil([&] { return thread->duePasses() >= 1; }));
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_EQ(dispatcher.pending(), 0u);
  EXPECT_FALSE(thread->finished());
  thread->stopRequest = true;
  thread->waitFor();
}

TEST_F(RangeSearchThreadTest, ReloadingPicksUpTheRangesSavedSince) {
  database.setBoolProperty("ENABLE_AUTO_REFRESH", true);
  database.setProperty("INT_REFRESH_TIME", "1");
  auto thread = makeThread();
  ASSERT_TRUE(thread->start());
  ASSERT_TRUE(testing_support::waitUntil([&] { return sentCount() >= 1; }));
  database.setRangeEnable(1, false);
  database.setRangeEnable(3, true);
  database.setRangeEnable(2, false);
  // reloadTargets makes the worker read the ranges again. The wait ends once the last list sent
  // has nine addresses, which is range 3, the only enabled range left. sent is not empty here,
  // since a list was already seen.
  thread->reloadTargets = true;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    std::lock_guard hold(sentLock);
    return sent.back().size() == 9;
  }));
  {
    std::lock_guard hold(sentLock);
    EXPECT_EQ(sent.back().front(), "198.18.5.1");
  }
  thread->stopRequest = true;
  thread->waitFor();
}
