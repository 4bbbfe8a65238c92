/*
 * Tests ActivityLog with a clock the test sets and a log folder of its own for each test. The
 * tests cover the record format, appending to one file per local date, and splitting the last
 * record into time and info parts. They also cover what happens when the folder disappears or was
 * never set, and how control bytes in device text are escaped.
 */
#include "registry/ActivityLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// std::tm counts years from 1900 and months from zero: localTime(2013, 7, 5, ...) gives tm_year
// 113 and tm_mon 6. Weekday and day of year stay zero.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A log folder of its own under /tmp, and a clock the test sets.
class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps the folders of separate runs apart.
    folder = fs::path("/tmp") / ("ziv-activity-log-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "LOGFILES");
    log.setFolder(folder / "LOGFILES");
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path logFile(const char* name) const { return folder / "LOGFILES" / name; }

  fs::path folder;
  // Declared before log, so it is set when log is built. The clock lambda reads it on each call,
  // so a test moves time by assigning it.
  std::tm now = localTime(2013, 7, 5, 14, 3, 27);
  ActivityLog log{[this] { return now; }};
};

}  // namespace

// A record is "<tag>" then the month abbreviation, day and time, then "INFO:" and the text.
TEST_F(ActivityLogTest, RecordsAreAppendedToTheFileOfTheDay) {
  EXPECT_EQ(log.formatRecord("000", "ZIV Search Utility Start."),
            "<000>Jul 05 14:03:27 INFO:ZIV Search Utility Start.");

  ASSERT_TRUE(log.writeRecord("000", "ZIV Search Utility Start."));
  // Only the seconds change, so the second record goes into the same 2013-07-05 file.
  now.tm_sec = 31;
  ASSERT_TRUE(log.writeRecord("********", "Amount of Search Device: 3"));

  EXPECT_EQ(contentOf(logFile("2013-07-05.log")),
            "<000>Jul 05 14:03:27 INFO:ZIV Search Utility Start.\r\n"
            "<********>Jul 05 14:03:31 INFO:Amount of Search Device: 3\r\n");
  const ActivityLog::LastRecord last = log.lastRecordParts();
  EXPECT_EQ(last.record, "<********>Jul 05 14:03:31 INFO:Amount of Search Device: 3");
  // The time part is "TIME:" plus the text between ">" and "INFO:", trailing space included.
  EXPECT_EQ(last.time, "TIME:Jul 05 14:03:31 ");
  EXPECT_EQ(last.info, "INFO:Amount of Search Device: 3");
}

TEST_F(ActivityLogTest, ExistingFileIsAppendedNotReplaced) {
  std::ofstream(logFile("2013-07-05.log"), std::ios::binary) << "earlier\r\n";
  // write adds the line as given, with no tag or time, and ends it with CRLF after what was
  // already there.
  ASSERT_TRUE(log.write("later"));
  EXPECT_EQ(contentOf(logFile("2013-07-05.log")), "earlier\r\nlater\r\n");
}

// The file name follows the clock's date, so 23:59:59 on Oct 8 and 00:00:01 on Oct 9 land in two
// files.
TEST_F(ActivityLogTest, RecordsBeforeAndAfterMidnightGoToTwoFiles) {
  now = localTime(2013, 10, 8, 23, 59, 59);
  ASSERT_TRUE(log.writeRecord("111", "before"));
  now = localTime(2013, 10, 9, 0, 0, 1);
  ASSERT_TRUE(log.writeRecord("111", "after"));

  EXPECT_EQ(contentOf(logFile("2013-10-08.log")), "<111>Oct 08 23:59:59 INFO:before\r\n");
  EXPECT_EQ(contentOf(logFile("2013-10-09.log")), "<111>Oct 09 00:00:01 INFO:after\r\n");
}

TEST_F(ActivityLogTest, DatagramPartsAreSplitAtTheFirstAngleAndInfo) {
  // The time part runs from the first ">" up to "INFO:", so the sender's host name is part of it.
  ASSERT_TRUE(log.datagramIntake("<13>Oct 08 10:00:00 host INFO:link up"));
  ActivityLog::LastRecord last = log.lastRecordParts();
  EXPECT_EQ(last.time, "TIME:Oct 08 10:00:00 host ");
  EXPECT_EQ(last.info, "INFO:link up");

  // An INFO: without a ">" before it changes the information part only.
  ASSERT_TRUE(log.write("no angle INFO:second"));
  last = log.lastRecordParts();
  EXPECT_EQ(last.time, "TIME:Oct 08 10:00:00 host ");
  EXPECT_EQ(last.info, "INFO:second");
}

TEST_F(ActivityLogTest, DatagramWithoutInfoIsWrittenAndKeepsTheParts) {
  ASSERT_TRUE(log.write("<13>Oct 08 10:00:00 host INFO:link up"));
  // "hello" has no INFO:, so only the record changes; time and info keep the earlier values.
  ASSERT_TRUE(log.datagramIntake("hello"));

  const ActivityLog::LastRecord last = log.lastRecordParts();
  EXPECT_EQ(last.record, "hello");
  EXPECT_EQ(last.time, "TIME:Oct 08 10:00:00 host ");
  EXPECT_EQ(last.info, "INFO:link up");
  EXPECT_EQ(contentOf(logFile("2013-07-05.log")),
            "<13>Oct 08 10:00:00 host INFO:link up\r\nhello\r\n");

  // The record lock was released on that path: another thread still writes.
  auto other = std::async(std::launch::async, [this] { return log.write("from another thread").ok(); });
  // Five seconds bounds the check, so a lock left held shows up as a failure.
  ASSERT_EQ(other.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

TEST_F(ActivityLogTest, ClearLastRecordEmptiesAllThreeParts) {
  ASSERT_TRUE(log.write("<1>Jan 01 00:00:00 INFO:x"));
  log.clearLastRecord();
  const ActivityLog::LastRecord last = log.lastRecordParts();
  EXPECT_EQ(last.record, "");
  EXPECT_EQ(last.time, "");
  EXPECT_EQ(last.info, "");
}

TEST_F(ActivityLogTest, RemovedFolderFailsEveryWriteUntilItIsBack) {
  ASSERT_TRUE(log.writeRecord("000", "ZIV Search Utility Start."));
  // Removing the folder makes every open fail with error code 2, "no such file or directory".
  fs::remove_all(folder / "LOGFILES");

  EXPECT_FALSE(log.writeRecord("111", "lost"));
  const platform::Result intake = log.datagramIntake("<13>Oct 08 10:00:00 host INFO:link up");
  EXPECT_FALSE(intake);
  EXPECT_EQ(intake.reason(), "Could not open file-error code:2");
  // The record was still taken in for the alarm bar.
  EXPECT_EQ(log.lastRecordParts().info, "INFO:link up");

  // The date is unchanged, but the old file went with the folder, so the new file holds only
  // "back".
  fs::create_directories(folder / "LOGFILES");
  ASSERT_TRUE(log.write("back"));
  EXPECT_EQ(contentOf(logFile("2013-07-05.log")), "back\r\n");
}

// A log given no folder (a search engine made without one, in a test or a
// tool) writes nothing anywhere, also not into the current folder.
TEST_F(ActivityLogTest, WithoutAFolderNothingIsWritten) {
  const fs::path before = fs::current_path();
  // A write that fell back to the current folder would leave a file here.
  fs::current_path(folder);
  ActivityLog unplaced{[this] { return now; }};
  EXPECT_TRUE(unplaced.writeRecord("000", "ZIV Search Utility Start."));
  EXPECT_TRUE(unplaced.datagramIntake("<13>Oct 08 10:00:00 host INFO:link up"));
  // The current folder is restored before the checks, so a failed expectation does not leave the
  // process inside the test folder.
  fs::current_path(before);
  EXPECT_EQ(unplaced.lastRecordParts().info, "INFO:link up");
  EXPECT_FALSE(fs::exists(folder / "2013-07-05.log"));
  // The folder holds only LOGFILES, created by SetUp, so the count is 1.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);  // LOGFILES alone
}

TEST_F(ActivityLogTest, ADatagramCannotForgeRecords) {
  // A device ends its text and starts records of its own: a start record,
  // and a line dated like a log of another kind.
  const std::string forged = std::string("<13>Oct 08 10:00:00 host INFO:link up\r\n") +
                             "<000>Oct 08 10:00:01 INFO:ZIV Search Utility Start.\n2026/01/02 03:04:05 admin login";
  ASSERT_TRUE(log.datagramIntake(forged));
  const std::string escaped = "<13>Oct 08 10:00:00 host INFO:link up\\x0D\\x0A"
                              "<000>Oct 08 10:00:01 INFO:ZIV Search Utility Start.\\x0A2026/01/02 03:04:05 admin login";
  // Every CR and LF became text, so the whole datagram is one line ending in a single CRLF.
  EXPECT_EQ(contentOf(logFile("2013-07-05.log")), escaped + "\r\n");
  EXPECT_EQ(log.lastRecordParts().record, escaped);
}

// Bytes below 0x20 other than tab, plus 0x7F and the backslash, become \xHH with upper-case hex.
// Tab and bytes of 0x80 and above pass through unchanged.
TEST(ActivityLogEscape, ControlBytesAndTheBackslashAreEscapedEverythingElseStays) {
  struct Case {
    std::string received;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"plain text <13> INFO:x", "plain text <13> INFO:x"},
      {"a\tb", "a\tb"},  // the tab separates fields of many device logs
      {"a\rb\nc", "a\\x0Db\\x0Ac"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
      {"C:\\dir\\x0D", "C:\\x5Cdir\\x5Cx0D"},  // a literal "\x0D" cannot pass for an escape
      {"\x80\xe9\xff ~", "\x80\xe9\xff ~"},     // 8-bit text stays
  };
  // Streaming c.written names the failing case in the failure message.
  for (const Case& c : cases) EXPECT_EQ(ActivityLog::escapeDatagramText(c.received), c.written) << c.written;
}
