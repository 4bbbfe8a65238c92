/*
 * Exercises SearchManager through synthetic device replies: reply intake, lookups, adding,
 * merging, removing and clearing records, stopping device work, concurrent intake and log-write
 * warnings, each test on a fresh manager. The SearchMode given to replyIntake picks the table:
 * broadcast feeds DeviceTableId::main, while oneAddress and addressList feed
 * DeviceTableId::directed. Each table maps MAC text to a record held through a smart pointer, so
 * find returns raw pointers whose identity shows whether a record was refreshed in place or
 * replaced. Walks of a table that other threads are filling hold the manager itself in a
 * std::lock_guard, so SearchManager meets that template's lock and unlock requirements.
 */
#include "discovery/SearchManager.h"

#include <gtest/gtest.h>

#include "support/RecordingMessageSink.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/MessageSink.h"
#include "registry/SearchThreadControl.h"
#include "support/DeviceReplies.h"
#include "support/QueuedDispatcher.h"

using device_replies::header;
using device_replies::reply;

namespace {


// Builds the MAC text of device number n from its low 16 bits, so up to 65536 devices get distinct
// texts; for example n = 258 splits into 0x01 and 0x02 and gives "00-90-E8-00-01-02".
std::string macText(int n) {
  // Seventeen characters for six two-digit groups and five dashes, plus the terminating zero.
  char text[18];
  std::snprintf(text, sizeof text, "00-90-E8-00-%02X-%02X", (n >> 8) & 0xFF, n & 0xFF);
  return text;
}

// Wraps a parsed reply in a heap record, handed over as a unique_ptr in the shape addRecord takes.
std::unique_ptr<ZIVDevice> recordOf(const std::string& mac, const std::string& ip) {
  return std::make_unique<ZIVDevice>(reply(mac, ip));
}

using CollectingSink = testing_support::RecordingMessageSink;

}  // namespace

// Two broadcast replies with the same MAC and header(1, 1). The second must add no row, keep the
// pointer taken after the first, overwrite both deviceIp and the "IP address" entry of infoMap,
// and leave the device counted as found once.
TEST(SearchManagerTest, RepliesOfOneMacLeaveOneRecordWithTheLaterAddress) {
  SearchManager manager;
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.20"), header(1, 1), SearchMode::broadcast);
  // Pointer kept so that its identity can be compared after the second intake.
  ZIVDevice* first = manager.find("00-90-E8-00-00-01", DeviceTableId::main);
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.99"), header(1, 1), SearchMode::broadcast);

  ASSERT_EQ(manager.table(DeviceTableId::main).size(), 1u);
  ZIVDevice* record = manager.find("00-90-E8-00-00-01", DeviceTableId::main);
  EXPECT_EQ(record, first);  // refreshed in place, not replaced
  EXPECT_EQ(record->deviceIp, "198.18.4.99");
  EXPECT_EQ(record->infoMap.at("IP address"), "198.18.4.99");
  EXPECT_EQ(manager.devicesFoundByReplies(DeviceTableId::main), 1u);
}

// The binary MACs come from the first reply only, the texts from the last:
// a device reachable through two adapters may end with a utilityID of one
// adapter and a utilityIp of the other.
TEST(SearchManagerTest, RepliesThroughTwoAdaptersKeepTheFirstUtilityIdAndTheLastUtilityIp) {
  SearchManager manager;
  // The third argument of reply is the utility address the reply came through. Header 0xA1 here
  // and 0xB2 below differ only in the value expected to end up in the last byte of utilityID.
  manager.replyIntake(reply("00-90-E8-00-00-07", "198.18.4.7", "198.18.0.1"), header(7, 0xA1),
                      SearchMode::broadcast);
  manager.replyIntake(reply("00-90-E8-00-00-07", "198.18.4.7", "198.19.0.1"), header(7, 0xB2),
                      SearchMode::broadcast);

  const ZIVDevice* record = manager.find("00-90-E8-00-00-07", DeviceTableId::main);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->utilityID, (platform::MacAddress{0x02, 0, 0, 0, 0, 0xA1}));
  // deviceID is the binary form of the reply's MAC text 00-90-E8-00-00-07.
  EXPECT_EQ(record->deviceID, (platform::MacAddress{0x00, 0x90, 0xE8, 0, 0, 7}));
  EXPECT_EQ(record->utilityIp, "198.19.0.1");
}

// The broadcast reply lands in main, and the oneAddress and addressList replies both land in
// directed. The finds that follow, including one with an empty MAC, must return nullptr without
// creating rows, as the unchanged sizes afterwards show.
TEST(SearchManagerTest, SelectorPicksTheTableAndLookupsNeverAdd) {
  SearchManager manager;
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1),
                      SearchMode::oneAddress);
  manager.replyIntake(reply("00-90-E8-00-00-03", "198.18.4.3"), header(3, 1),
                      SearchMode::addressList);

  EXPECT_EQ(manager.table(DeviceTableId::main).size(), 1u);
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 2u);
  // table() hands back the same container on every call, not a copy.
  EXPECT_EQ(&manager.table(DeviceTableId::directed), &manager.table(DeviceTableId::directed));
  EXPECT_NE(manager.find("00-90-E8-00-00-02", DeviceTableId::directed), nullptr);

  EXPECT_EQ(manager.find("00-90-E8-00-00-02", DeviceTableId::main), nullptr);
  EXPECT_EQ(manager.find("00-90-E8-00-00-01", DeviceTableId::directed), nullptr);
  EXPECT_EQ(manager.find("", DeviceTableId::main), nullptr);
  EXPECT_EQ(manager.table(DeviceTableId::main).size(), 1u);
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 2u);
}

// Inserted out of order. Walking must give the ascending text order "01" < "0A" < "0B" < "A0",
// where '0' sorts before 'A'.
TEST(SearchManagerTest, TablesWalkInAscendingMacTextOrder) {
  SearchManager manager;
  for (const char* mac : {"00-90-E8-00-00-0B", "00-90-E8-00-00-0A", "00-90-E8-00-00-A0",
                          "00-90-E8-00-00-01"}) {
    manager.replyIntake(reply(mac, "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  }
  std::vector<std::string> order;
  // The table is walked under the manager's own lock, as the concurrent test below walks it.
  std::lock_guard hold(manager);
  for (const auto& entry : manager.table(DeviceTableId::main)) order.push_back(entry.second->macAddr);
  EXPECT_EQ(order, (std::vector<std::string>{"00-90-E8-00-00-01", "00-90-E8-00-00-0A",
                                             "00-90-E8-00-00-0B", "00-90-E8-00-00-A0"}));
}

TEST(SearchManagerTest, MergeKeepsTheMainRecordAndMovesTheNewOnes) {
  SearchManager manager;
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  ZIVDevice* listed = manager.find("00-90-E8-00-00-01", DeviceTableId::main);
  // Marks the main record so that any replacement or refresh during the merge would show.
  listed->loginState = 1;
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.9.9"), header(1, 1), SearchMode::oneAddress);
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), SearchMode::oneAddress);
  // Pointer taken before the merge; equality afterwards shows the object itself moved into main.
  ZIVDevice* found = manager.find("00-90-E8-00-00-02", DeviceTableId::directed);

  manager.mergeDirectedIntoMain();

  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 0u);
  ASSERT_EQ(manager.table(DeviceTableId::main).size(), 2u);
  EXPECT_EQ(manager.find("00-90-E8-00-00-01", DeviceTableId::main), listed);
  EXPECT_EQ(listed->deviceIp, "198.18.4.1");
  EXPECT_EQ(listed->loginState, 1);
  EXPECT_EQ(manager.find("00-90-E8-00-00-02", DeviceTableId::main), found);
}

// Device 05 is added by hand before its reply, so that reply refreshes it rather than finding it.
// Device 06 is found once despite two replies, and device 01 once in main. Meanwhile searchReplies
// counts every reply per record: 1, 2 and 1.
TEST(SearchManagerTest, RepliesAreCountedPerRecordAndNewDevicesPerTable) {
  SearchManager manager;
  manager.addRecord(recordOf("00-90-E8-00-00-05", "198.18.4.5"), DeviceTableId::directed);
  manager.replyIntake(reply("00-90-E8-00-00-05", "198.18.4.5"), header(5, 1), SearchMode::oneAddress);
  manager.replyIntake(reply("00-90-E8-00-00-06", "198.18.4.6"), header(6, 1), SearchMode::oneAddress);
  manager.replyIntake(reply("00-90-E8-00-00-06", "198.18.4.6"), header(6, 1), SearchMode::oneAddress);
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), SearchMode::broadcast);

  // A record that was added, not found, is not counted as found.
  EXPECT_EQ(manager.devicesFoundByReplies(DeviceTableId::directed), 1u);
  EXPECT_EQ(manager.devicesFoundByReplies(DeviceTableId::main), 1u);
  EXPECT_EQ(manager.find("00-90-E8-00-00-05", DeviceTableId::directed)->searchReplies, 1u);
  EXPECT_EQ(manager.find("00-90-E8-00-00-06", DeviceTableId::directed)->searchReplies, 2u);
  EXPECT_EQ(manager.find("00-90-E8-00-00-01", DeviceTableId::main)->searchReplies, 1u);
}

TEST(SearchManagerTest, AddRecordRefreshesAKnownMacAndInsertsANewOne) {
  SearchManager manager;
  // addRecord returns the record now in the table; groupId is set on it to see whether a later add
  // keeps it.
  ZIVDevice* added = manager.addRecord(recordOf("00-90-E8-00-00-05", "198.18.4.5"), DeviceTableId::directed);
  ASSERT_NE(added, nullptr);
  added->groupId = 3;

  ZIVDevice* again = manager.addRecord(recordOf("00-90-E8-00-00-05", "198.18.4.55"), DeviceTableId::directed);

  EXPECT_EQ(again, added);
  EXPECT_EQ(added->deviceIp, "198.18.4.55");
  EXPECT_EQ(added->groupId, 3);
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 1u);
  // A null record yields nullptr and leaves the table as it was.
  EXPECT_EQ(manager.addRecord(nullptr, DeviceTableId::directed), nullptr);
}

TEST(SearchManagerTest, RemoveAndClearsEmptyOnlyTheirTable) {
  SearchManager manager;
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), SearchMode::oneAddress);
  manager.replyIntake(reply("00-90-E8-00-00-03", "198.18.4.3"), header(3, 1), SearchMode::oneAddress);
  ZIVDevice* kept = manager.find("00-90-E8-00-00-03", DeviceTableId::directed);

  // remove reports whether a row was erased. A second removal of 02 and a removal of 03 from the
  // wrong table both return false.
  EXPECT_TRUE(manager.remove("00-90-E8-00-00-02", DeviceTableId::directed));
  EXPECT_FALSE(manager.remove("00-90-E8-00-00-02", DeviceTableId::directed));
  EXPECT_FALSE(manager.remove("00-90-E8-00-00-03", DeviceTableId::main));
  // snapshot lists the table's record pointers; only 03 remains in directed.
  EXPECT_EQ(manager.snapshot(DeviceTableId::directed), std::vector<ZIVDevice*>{kept});

  // clear empties only the named table; directed keeps its one record until cleared itself.
  manager.clear(DeviceTableId::main);
  EXPECT_TRUE(manager.table(DeviceTableId::main).empty());
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 1u);

  manager.clear(DeviceTableId::directed);
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 0u);
}

// The default password is taken when a record is created. Record 01 keeps "kelp" after the default
// changes, and only 02, created afterwards, gets "changed-default".
TEST(SearchManagerTest, NewRecordsStartWithTheDefaultPasswordSetting) {
  SearchManager manager;
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  manager.setDefaultDevicePassword("changed-default");
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), SearchMode::broadcast);

  EXPECT_EQ(manager.find("00-90-E8-00-00-01", DeviceTableId::main)->password, "kelp");
  EXPECT_EQ(manager.find("00-90-E8-00-00-02", DeviceTableId::main)->password, "changed-default");
}

TEST(SearchManagerTest, StopsTheDeviceWorkOfEveryRecordOfBothTables) {
  SearchManager manager;
  // Called before any stopper is set, with records absent; it must simply return.
  manager.stopDeviceWorkOfAllRecords();  // no stopper installed: nothing to do
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.4.1"), header(1, 1), SearchMode::broadcast);
  manager.replyIntake(reply("00-90-E8-00-00-02", "198.18.4.2"), header(2, 1), SearchMode::oneAddress);
  std::vector<std::string> stopped;
  manager.setDeviceWorkStopper([&](ZIVDevice& record) { stopped.push_back(record.macAddr); });

  // The stopper is called once for each record of main and directed. The order is not relied on,
  // hence the sort before comparing.
  manager.stopDeviceWorkOfAllRecords();

  std::sort(stopped.begin(), stopped.end());
  EXPECT_EQ(stopped, (std::vector<std::string>{"00-90-E8-00-00-01", "00-90-E8-00-00-02"}));
}

// Two receiving threads take in replies of the same devices (each in its own
// order, each naming its own address) while this thread walks the table
// under the lock, as the window thread does. Both pause a quarter of the way
// in, so that one walk sees a known part; the other walks overlap the intake.
// Every walk must see a sound table that only grows, with records refreshed
// in place; at the end every device has exactly one record.
TEST(SearchManagerTest, ConcurrentIntakeAndWalksKeepOneRecordPerMac) {
  SearchManager manager;
  // Each thread replies for all 2000 devices, so every MAC receives two replies naming different
  // addresses.
  constexpr int kDevices = 2000;
  // 500: each thread pauses after its first 500 replies.
  constexpr int kBeforePause = kDevices / 4;
  const std::array<std::string, 2> addresses{"198.18.4.1", "198.18.4.2"};
  std::atomic<int> paused{0};
  std::atomic<bool> resume{false};
  std::atomic<int> running{2};
  // Thread body: replies for devices first, first+1, … wrapping at kDevices. Thread a (first 0)
  // covers 0..1999 in order; thread b (first 1000) covers 1000..1999, then 0..999.
  auto intake = [&](int first, const std::string& address) {
    for (int n = 0; n < kDevices; ++n) {
      // Announces the pause and spins until resume is set, so the first walk sees exactly the
      // first quarter of both threads.
      if (n == kBeforePause) {
        ++paused;
        while (!resume) std::this_thread::yield();
      }
      // Replies go through searchReply, header first, rather than through replyIntake as in the
      // single-threaded tests.
      manager.searchReply(header(1, 1), reply(macText((first + n) % kDevices), address), SearchMode::broadcast, 0);
    }
    // Lets the main thread's walking loop stop once both threads are done.
    --running;
  };

  using Seen = std::map<std::string, const ZIVDevice*>;
  // The last walk's view, MAC to record pointer, against which the next walk is checked.
  Seen previous;
  std::size_t faults = 0;
  std::string firstFault;
  // Counts every fault but keeps only the first message, so a failing run prints one readable
  // line.
  auto note = [&](const std::string& fault) {
    if (faults++ == 0) firstFault = fault;
  };
  // One walk. Under the lock, it checks that each key matches its record's macAddr and that the
  // address is one of the two sent. After unlocking, it checks that every MAC seen before is still
  // present with the same pointer, then remembers this view.
  auto walk = [&] {
    Seen seen;
    {
      std::lock_guard hold(manager);
      for (const auto& [mac, record] : manager.table(DeviceTableId::main)) {
        if (record->macAddr != mac) note(mac + " holds the record of " + record->macAddr);
        if (record->deviceIp != addresses[0] && record->deviceIp != addresses[1]) {
          note(mac + " has the address " + record->deviceIp);
        }
        seen.emplace(mac, record.get());
      }
    }
    // Runs outside the lock, since it compares only keys and pointers copied during the walk.
    for (const auto& [mac, record] : previous) {
      const auto now = seen.find(mac);
      if (now == seen.end()) {
        note(mac + " was lost");
      } else if (now->second != record) {
        note(mac + " was replaced");
      }
    }
    previous = seen;
    return seen;
  };

  std::thread a(intake, 0, addresses[0]);
  // b starts halfway, so the two threads first touch disjoint MACs and only later reply for the
  // same ones.
  std::thread b(intake, kDevices / 2, addresses[1]);
  while (paused < 2) std::this_thread::yield();
  // At the pause, a has sent 0..499 and b has sent 1000..1499, so the table must hold exactly
  // those 1000 MACs.
  std::set<std::string> partExpected;
  for (int n = 0; n < kBeforePause; ++n) {
    partExpected.insert(macText(n));
    partExpected.insert(macText(kDevices / 2 + n));
  }
  std::set<std::string> partSeen;
  for (const auto& entry : walk()) partSeen.insert(entry.first);
  EXPECT_EQ(partSeen, partExpected);

  // Releases both threads. This thread keeps walking until both finish, so the walks overlap the
  // intake.
  resume = true;
  while (running > 0) walk();
  a.join();
  b.join();
  // A last walk after join sees the settled table and also checks it against the final overlapping
  // walk.
  const Seen all = walk();
  EXPECT_EQ(faults, 0u) << "the first: " << firstFault;

  ASSERT_EQ(all.size(), static_cast<std::size_t>(kDevices));
  for (int n = 0; n < kDevices; ++n) EXPECT_EQ(all.count(macText(n)), 1u) << macText(n);
  // Each record is a new device once, and its texts come from one reply.
  EXPECT_EQ(manager.devicesFoundByReplies(DeviceTableId::main), static_cast<std::uint64_t>(kDevices));
  const std::vector<ZIVDevice*> added = manager.snapshot(DeviceTableId::main);
  // Turning the snapshot into a set keeps its size only if no record appears twice.
  EXPECT_EQ(std::set<const ZIVDevice*>(added.begin(), added.end()).size(), added.size());
  for (const ZIVDevice* record : added) {
    ASSERT_EQ(all.at(record->macAddr), record);
    EXPECT_EQ(record->infoMapCopy().at("IP address"), record->deviceIp) << record->macAddr;
  }
}

// The log folder does not exist, so every write fails. Warnings reach the sink only when the
// window runs what was posted to its dispatcher, never directly from logDatagram.
TEST(SearchManagerTest, LogWriteFailuresPostOneWarningAtATimeAndNeverWaitForIt) {
  SearchManager manager;
  CollectingSink sink;
  testing_support::QueuedDispatcher window;
  manager.activityLog().setFolder("/tmp/ziv-search-no-such-folder/LOGFILES");
  manager.logDatagram("<13>Oct 08 10:00:00 host INFO:link up");  // nothing attached yet: silent
  manager.setMessageSink(&sink, &window);

  // A device that logs often while the log cannot be written: the receiving
  // thread shows nothing itself and posts only the first warning while that
  // one is still on screen.
  for (int i = 0; i < 50; ++i) manager.logDatagram("<13>Oct 08 10:00:01 host INFO:link down");
  EXPECT_TRUE(sink.all.empty());
  // Fifty failures leave one posted task: no new warning is posted while one is still pending or
  // on screen.
  EXPECT_EQ(window.pending(), 1u);
  window.runPosted();  // shown, and dismissed by the user
  // The warning text carries the error code of the failed open.
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"Could not open file-error code:2"});
  // The datagram was still parsed although the write failed; its info part is the text after the
  // host name.
  EXPECT_EQ(manager.activityLog().lastRecordParts().info, "INFO:link down");

  // Once dismissed, the next failure is shown again.
  manager.logDatagram("<13>Oct 08 10:00:02 host INFO:link up");
  EXPECT_EQ(window.pending(), 1u);
  window.runPosted();
  EXPECT_EQ(sink.warnings.size(), 2u);

  // Detached (the program closes): a warning posted before shows nothing.
  manager.logDatagram("<13>Oct 08 10:00:03 host INFO:link down");
  // A warning was posted just before detaching. runPosted below runs that task, but it shows
  // nothing, so the count stays 2.
  manager.setMessageSink(nullptr, nullptr);
  manager.logDatagram("<13>Oct 08 10:00:04 host INFO:link up");
  window.runPosted();
  EXPECT_EQ(sink.warnings.size(), 2u);
}
