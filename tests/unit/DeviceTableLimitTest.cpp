// The device tables take a bounded number of records: replies naming ever
// new MACs must not grow them without end.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "discovery/SearchManager.h"
#include "registry/SearchThreadControl.h"
#include "support/DeviceReplies.h"
#include "support/TempFolder.h"

using device_replies::header;
using device_replies::reply;

namespace {

// Puts the low 16 bits of n in the last two hex pairs, for example 7 gives 00-90-E8-00-00-07 and
// 258 gives 00-90-E8-00-01-02; the buffer holds 17 characters plus the terminator.
std::string macText(int n) {
  char text[18];
  std::snprintf(text, sizeof text, "00-90-E8-00-%02X-%02X", (n >> 8) & 0xFF, n & 0xFF);
  return text;
}

// The search resumes one past each match start, so overlapping matches count too.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// With a limit of 3, broadcast replies 1 to 3 fill the main table and replies 4 to 7 are refused,
// which gives 4 beyond the limit. The later reply for MAC 2 still refreshes its address, and the
// oneAddress reply fills the directed table, which has its own room.
TEST(DeviceTableLimitTest, RepliesBeyondTheLimitAreCountedAndLoggedOnce) {
  EXPECT_EQ(SearchManager::kDefaultTableLimit, 65536u);
  testing_support::TempFolder folder("table-limit");
  // The second constructor argument caps each table at 3 records here, matching the "3 records"
  // text the log is checked for.
  SearchManager manager({}, 3);
  manager.activityLog().setFolder(folder.path());

  for (int n = 1; n <= 7; ++n) {
    manager.replyIntake(reply(macText(n), "198.18.4." + std::to_string(n)), header(static_cast<std::uint8_t>(n), 1),
                        SearchMode::broadcast);
  }
  // A device already listed is still refreshed, and the other table has room of its own.
  manager.replyIntake(reply(macText(2), "198.18.4.99"), header(2, 1), SearchMode::broadcast);
  manager.replyIntake(reply(macText(8), "198.18.4.8"), header(8, 1), SearchMode::oneAddress);

  EXPECT_EQ(manager.table(DeviceTableId::main).size(), 3u);
  EXPECT_EQ(manager.find(macText(4), DeviceTableId::main), nullptr);
  EXPECT_EQ(manager.find(macText(2), DeviceTableId::main)->deviceIp, "198.18.4.99");
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 1u);
  EXPECT_EQ(manager.devicesFoundByReplies(DeviceTableId::main), 3u);
  EXPECT_EQ(manager.devicesFoundByReplies(DeviceTableId::directed), 1u);
  EXPECT_EQ(manager.repliesBeyondTableLimit(), 4u);

  const std::string log = testing_support::readFile(folder.path() / testing_support::todaysLogFileName());
  // Four replies are refused, but the full-table line appears once.
  EXPECT_EQ(occurrences(log, "Device table full (3 records)"), 1u) << log;
}

}  // namespace
