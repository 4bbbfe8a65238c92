// The status logs of the managed devices: the line, the file name, and the
// files kept open and locked in the folder "Signal".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "management/StatusLog.h"
#include "platform/ExclusiveAppendFile.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace {

// at builds a std::tm from calendar numbers. tm_year counts from 1900 and tm_mon from zero, so
// at(2026, 3, 4, ...) stores 126 and 2. The weekday, day of year and DST fields stay zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

// The file is read in binary, so each CRLF comes back unchanged for the comparisons.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists every entry under the folder, nested ones included, as relative paths. The list is sorted
// so the result does not depend on the iteration order.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(StatusLogTest, ALineIsTheTimeAndTheSignalOrNotAvailable) {
  struct Case {
    std::tm time;
    const char* signalDbm;
    const char* txRate;
    const char* line;
  };
  // A line is "YYYY-MM-DD HH:MM:SS", a comma, the signal and CRLF. "NOT CONNECTED" and "Not
  // connected" both give N/A, so the rate is matched without regard to case, but only as the whole
  // text: "Not connected yet" keeps -61. In the last case, CR, LF and the comma in the signal each
  // become "?".
  const std::vector<Case> cases = {
      {at(2026, 3, 4, 5, 6, 7), "-61", "54 Mbps", "2026-03-04 05:06:07,-61\r\n"},
      {at(2026, 12, 31, 23, 59, 58), "-61", "NOT CONNECTED", "2026-12-31 23:59:58,N/A\r\n"},
      {at(2026, 1, 1, 0, 0, 0), "-61", "Not connected", "2026-01-01 00:00:00,N/A\r\n"},
      {at(2026, 1, 1, 0, 0, 0), "-61", "Not connected yet", "2026-01-01 00:00:00,-61\r\n"},
      {at(2026, 1, 1, 0, 0, 0), "", "", "2026-01-01 00:00:00,\r\n"},
      // The device's text cannot add lines or fields to its log.
      {at(2026, 1, 1, 0, 0, 0), "-61\r\n2026-01-01 00:00:01,-99", "54 Mbps",
       "2026-01-01 00:00:00,-61??2026-01-01 00:00:01?-99\r\n"},
  };
  for (const Case& entry : cases) {
    // Streaming the rate names the failing case in the message.
    EXPECT_EQ(statusLogLine(entry.time, entry.signalDbm, entry.txRate), entry.line) << entry.txRate;
  }
}

TEST(StatusLogTest, TheFileNameComesOnlyFromAMacAndAnAddress) {
  struct Case {
    const char* mac;
    const char* ip;
    std::optional<std::string> name;
  };
  // A valid name is the MAC with colons or dashes written as dashes in upper case, then "_", then
  // the address with dashes for dots, then ".csv". Path parts, a seventh MAC group, an octet of
  // 256 or empty text give nullopt.
  const std::vector<Case> cases = {
      {"00:11:22:33:44:55", "192.168.1.20", "00-11-22-33-44-55_192-168-1-20.csv"},
      {"00-11-22-33-44-55", "192.168.1.20", "00-11-22-33-44-55_192-168-1-20.csv"},
      {"0a-bb-cc-dd-ee-ff", "10.0.0.1", "0A-BB-CC-DD-EE-FF_10-0-0-1.csv"},
      {"../../etc/passwd", "192.168.1.20", std::nullopt},
      {"00-11-22-33-44-55", "../../x", std::nullopt},
      {"00-11-22-33-44-55", "192.168.1.20/../../x", std::nullopt},
      {"00-11-22-33-44-55/..", "192.168.1.20", std::nullopt},
      {"00-11-22-33-44-55-66", "192.168.1.20", std::nullopt},
      {"00-11-22-33-44-55", "192.168.1.256", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(statusLogFileName(entry.mac, entry.ip), entry.name) << entry.mac << " " << entry.ip;
  }
}

TEST(StatusLogTest, LogsAreAppendedInTheSignalFolderAndHeldLocked) {
  testing_support::TempFolder program{"status-logs"};
  const std::filesystem::path file = program.path() / "Signal" / "00-11-22-33-44-55_192-168-1-20.csv";
  std::vector<std::string> problems;
  // Every problem the logs report is collected here, so the test can count the reports.
  StatusLogs logs(program.path(), [&](const std::string& text) { problems.push_back(text); });

  ASSERT_TRUE(logs.append("00-11-22-33-44-55", "192.168.1.20", "first\r\n"));
  // The second append carries another address yet lands in the file named for the first, so an
  // open log is found again by its MAC.
  ASSERT_TRUE(logs.append("00-11-22-33-44-55", "192.168.9.9", "second\r\n"));
  EXPECT_EQ(contents(file), "first\r\nsecond\r\n");

  // Another writer is kept out while the console runs.
  platform::ExclusiveAppendFile other;
  // While logs keeps the file open, another ExclusiveAppendFile cannot open it; after closeAll it
  // can.
  EXPECT_FALSE(other.open(file));
  logs.closeAll();
  EXPECT_TRUE(succeeded(other.open(file)));
  other.close();

  // A file that is there already is continued, not replaced.
  StatusLogs again(program.path());
  ASSERT_TRUE(again.append("00-11-22-33-44-55", "192.168.1.20", "third\r\n"));
  EXPECT_EQ(contents(file), "first\r\nsecond\r\nthird\r\n");
  // Nothing in this test may report a problem.
  EXPECT_TRUE(problems.empty());
}

TEST(StatusLogTest, ADeviceWithoutAMacOrAddressGetsNoFileAnywhere) {
  testing_support::TempFolder program{"status-logs-refused"};
  std::vector<std::string> problems;
  StatusLogs logs(program.path(), [&](const std::string& text) { problems.push_back(text); });
  // Calls one and three give the same refused MAC; the count below shows a refusal is reported
  // once per device.
  EXPECT_FALSE(logs.append("../../escape", "192.168.1.20", "x\r\n"));
  EXPECT_FALSE(logs.append("00-11-22-33-44-55", "../escape", "x\r\n"));
  EXPECT_FALSE(logs.append("../../escape", "192.168.1.20", "x\r\n"));
  // Each refused device is reported once, not at every pass.
  EXPECT_EQ(problems.size(), 2u);
  // Only the Signal folder exists, with no file in it and nothing written outside it.
  EXPECT_EQ(namesIn(program.path()), std::vector<std::string>{"Signal"});
  EXPECT_EQ(logs.openCount(), 0u);

  // A device stored with an unusable address gets its log once a reply has
  // brought a usable one.
  EXPECT_FALSE(logs.append("00-11-22-33-44-66", "198.18.0", "x\r\n"));
  EXPECT_TRUE(logs.append("00-11-22-33-44-66", "198.18.0.66", "y\r\n"));
  EXPECT_EQ(logs.openCount(), 1u);
}
