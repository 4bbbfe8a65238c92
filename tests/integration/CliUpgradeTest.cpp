// `ziv-cli upgrade` end to end: the program in one private namespace,
// ziv-sim's devices in another, their command record telling what reached
// each device and how many data connections were open at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/SimCommandRecord.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using nlohmann::json;
using testing_support::SimCommandRecord;
using testing_support::TempFolder;

namespace {

// Runs ziv-cli upgrade inside the utility namespace against simulated devices and checks its JSON
// result rows, its stderr progress and the simulator's command record. Each test sets up devices
// by count or by a written device list, starts the simulator with command recording through
// startDevices, builds a ROM file of a chosen size, then runs the command line built by command.
// The record is read after the run, or polled during it in the cancel case, to check the order of
// requests, the bytes each data connection closed with and the peak count of open data
// connections. Every file lives in data_.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

// Prints n as the last MAC byte in two uppercase hex digits, so macOf(12) ends in 0C; the tests
// expect device n to carry this MAC in rows, record lines and stderr.
std::string macOf(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "00-1C-5A-00-00-%02X", n);
  return text;
}

class CliUpgradeTest : public testing_support::TwoHostTest {
 protected:
  void startDevices(std::vector<std::string> args) {
    // Every simulator start adds command recording into record_'s file, which the assertions then
    // read.
    args.insert(args.end(), {"--record-commands", record_.file().string()});
    startSim(args);
  }

  std::filesystem::path romFile(std::size_t size) {
    const auto file = data_.path() / "image.rom";
    std::string bytes(size, '\0');
    // Byte i is i*7+3 cut to a char, so the image starts 3, 10, 17 rather than zeros; each call
    // rewrites the same image.rom.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  std::vector<std::string> command(const std::vector<std::string>& args) {
    const auto errFile = data_.path() / "stderr.txt";
    // env -u keeps a password set in the caller's environment out of the run; sh -c gets the error
    // file as $0 and the program plus arguments as $@, so stderr goes to that file and only stdout
    // is captured.
    std::vector<std::string> line{"env", "-u", "ZIV_DEVICE_PASSWORD", "sh", "-c", "exec \"$@\" 2>\"$0\"",
                                  errFile.string(), kCli, "upgrade"};
    line.insert(line.end(), args.begin(), args.end());
    // Appended after each test's own arguments, so every run shares one data folder, two search
    // retries and an interval of 300.
    line.insert(line.end(), {"--data-dir", data_.path().string(), "--retries", "2", "--interval", "300"});
    return line;
  }
  int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    const int status = lab_.exec(utility_, command(args), &out);
    // Read after exec returns, so it holds this run's whole stderr; the next run overwrites the
    // file.
    err = testing_support::readFile(data_.path() / "stderr.txt");
    return status;
  }

  // The index of the first record line of any device starting with `prefix`
  // after `from`, or the record's length.
  static std::size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, std::size_t nth = 0) {
    // seen++ == nth counts only lines starting with prefix (rfind at 0), so nth is zero based: nth
    // 9 finds the tenth matching line; no match gives lines.size().
    std::size_t seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0 && seen++ == nth) return i;
    }
    return lines.size();
  }

  TempFolder data_{"cli-upgrade"};
  // Declared after data_, so the record path is built from a folder that already exists; members
  // are constructed in declaration order.
  SimCommandRecord record_{data_.path() / "commands.txt"};
};

TEST_F(CliUpgradeTest, TwelveDevicesTenAtATimeTheOtherTwoAsSoonAsATransferEnds) {
  // Twelve generated devices, two more than the ten open data connections the checks below allow.
  startDevices({"--count", "12", "--net", "198.18.1.0/24"});
  // Six times 10220 bytes, the size each of the twelve DATA closed lines must report.
  const auto file = romFile(6 * 10220);
  std::string out;
  std::string err;
  ASSERT_EQ(run({"--file", file.string(), "--all", "--format", "json"}, out, err), 0) << err;
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 12u) << out;
  for (const json& row : rows) {
    EXPECT_EQ(row["result"], "OK") << row.dump();
    EXPECT_EQ(row["detail"], "OK");
  }

  // Never a request repeated, never more than ten data connections at once.
  const std::vector<std::string> lines = record_.lines();
  EXPECT_EQ(record_.lines("UPGRADE_REQUEST").size(), 12u);
  for (const std::string& opened : record_.lines("DATA opened")) {
    const std::size_t at = opened.find("most ");
    ASSERT_NE(at, std::string::npos) << opened;
    // The open count follows "most "; stoi reads the digits five characters past that word, so
    // "most 10" gives 10.
    EXPECT_LE(std::stoi(opened.substr(at + 5)), 10) << opened;
  }
  // Ten requests before any transfer ended; the eleventh only after one did.
  const std::size_t firstClosed = indexOf(lines, "DATA closed");
  // Without a close, indexOf returns the record's length and the order checks below would prove
  // nothing.
  ASSERT_LT(firstClosed, lines.size());
  // Record lines are in arrival order across all devices, so indices order events: the tenth
  // request (nth 9) precedes the first close and the eleventh (nth 10) follows it.
  EXPECT_LT(indexOf(lines, "UPGRADE_REQUEST", 9), firstClosed);
  EXPECT_GT(indexOf(lines, "UPGRADE_REQUEST", 10), firstClosed);
  EXPECT_EQ(record_.lines("DATA closed " + std::to_string(6 * 10220) + " bytes").size(), 12u);
  // Progress and outcome of the twelfth device, one of the two that had to wait.
  EXPECT_NE(err.find("upgrade: " + macOf(12) + " Transmit: 100%"), std::string::npos) << err;
  EXPECT_NE(err.find("upgrade: " + macOf(12) + " OK"), std::string::npos) << err;
}

TEST_F(CliUpgradeTest, CancelDuringATransferStopsItAfterTheCurrentChunk) {
  const auto devices = data_.path() / "devices.json";
  std::ofstream(devices) << json{{"devices", json::array({{{"macAddr", macOf(1)},
                                                           {"deviceIp", "198.18.1.1"},
                                                           {"firmware", {{"slowRead", true}}}}})}}
                                .dump();
  // One device whose firmware option slowRead keeps the transfer running long enough to be
  // cancelled.
  startDevices({"--devices", devices.string()});
  const std::size_t size = 200 * 10220;
  const auto file = romFile(size);
  // Spawned rather than run, so the test can act while the transfer goes on; stderr still goes to
  // stderr.txt.
  testing_support::LabProcess cli = lab_.spawn(utility_, command({"--file", file.string(), "--all"}));
  ASSERT_TRUE(record_.waitFor([](const SimCommandRecord& r) { return !r.lines("DATA opened").empty(); },
                              std::chrono::seconds(60)));
  // Stopped only once a data connection is open; exit status 1, since the device did not reach OK.
  EXPECT_EQ(cli.stop(), 1) << "a cancelled device did not reach OK";

  ASSERT_TRUE(record_.waitFor([](const SimCommandRecord& r) { return !r.lines("DATA closed").empty(); }));
  const std::string closed = record_.lines("DATA closed").front();
  // The byte count after the "DATA closed " prefix; fewer than the file's size shows the transfer
  // stopped early.
  const std::size_t received = std::stoul(closed.substr(std::string("DATA closed ").size()));
  EXPECT_LT(received, size) << closed;
  EXPECT_TRUE(record_.lines("SIZE_QUERY").empty()) << "the file was never taken as sent";
  EXPECT_TRUE(record_.lines("START_UPGRADE").empty());
}

TEST_F(CliUpgradeTest, AFailingCanaryLeavesEveryOtherDeviceAlone) {
  json list = json::array();
  for (int n = 1; n <= 4; ++n) {
    json device{{"macAddr", macOf(n)}, {"deviceIp", "198.18.1." + std::to_string(n)}};
    // Firmware options that make device 1's upgrade fail; with --canary 2, devices 1 and 2 are the
    // canaries, as the rows below show.
    if (n == 1) device["firmware"] = {{"resultCode", 2108}, {"writeTimeMs", 200}};
    list.push_back(device);
  }
  const auto devices = data_.path() / "devices.json";
  std::ofstream(devices) << json{{"devices", list}}.dump();
  startDevices({"--devices", devices.string()});
  const auto file = romFile(10220);
  std::string out;
  std::string err;
  // Exit status 1, since at least one device did not reach OK.
  EXPECT_EQ(run({"--file", file.string(), "--all", "--canary", "2", "--format", "json"}, out, err), 1) << err;
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 4u) << out;
  EXPECT_EQ(rows[0]["detail"], "File format error: Version field");
  EXPECT_EQ(rows[1]["detail"], "OK");
  EXPECT_EQ(rows[2]["detail"], "not started: a canary device failed");
  EXPECT_EQ(rows[3]["result"], "Fail");
  // Neither of the devices outside the canary pair got a request or a reboot.
  for (int n = 3; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(record_.lines("UPGRADE_REQUEST", macOf(n)).empty());
    EXPECT_TRUE(record_.lines("REBOOT", macOf(n)).empty());
  }
  EXPECT_TRUE(record_.lines("REBOOT", macOf(2)).empty()) << "no canary reboots while one failed";
}

// One run over the whole rollout: the broken transfer goes again (--retry),
// then the reboot, the 45-second countdown, the search and the version
// check (--verify) that tells the device on other firmware. The version is
// what a device states after a login, not what its search reply says:
// device 3's reply names the new version, its own page the old one.
TEST_F(CliUpgradeTest, RetryRunsABrokenTransferAgainAndVerifyNamesTheDeviceOnOtherFirmware) {
  const std::string version = "2.0.0 Build 26020100";
  json list = json::array();
  // Device 1 drops its data connection once after 5000 bytes, so --retry 1 must send again;
  // rebootSeconds 1 keeps every reboot short.
  list.push_back({{"macAddr", macOf(1)}, {"deviceIp", "198.18.1.1"}, {"rebootSeconds", 1},
                  {"firmware", {{"dropDataAfter", 5000}, {"dropDataTimes", 1}, {"writeTimeMs", 200},
                                {"newFirmwareVersion", version}}}});
  // Device 2 reports 9.9.9 after its upgrade, which --verify must reject.
  list.push_back({{"macAddr", macOf(2)}, {"deviceIp", "198.18.1.2"}, {"rebootSeconds", 1},
                  {"firmware", {{"writeTimeMs", 200}, {"newFirmwareVersion", "9.9.9"}}}});
  // Device 3's upgrade names the new version, but its page's Firmware version item says 1.0.0,
  // which the check must read instead.
  list.push_back(
      {{"macAddr", macOf(3)}, {"deviceIp", "198.18.1.3"}, {"rebootSeconds", 1},
       {"firmware", {{"writeTimeMs", 200}, {"newFirmwareVersion", version}}},
       {"page",
        {{"title", "AP"},
         {"tabs", {{{"name", "Status"},
                    {"groups", {{{"name", "System"}, {"items", {{{"label", "Firmware version"}, {"value", "1.0.0"}}}}}}}}}}}}});
  const auto devices = data_.path() / "devices.json";
  std::ofstream(devices) << json{{"devices", list}}.dump();
  startDevices({"--devices", devices.string()});
  const auto file = romFile(3 * 10220);
  std::string out;
  std::string err;
  // Exit status 1 because two devices fail the version check.
  EXPECT_EQ(run({"--file", file.string(), "--all", "--retry", "1", "--verify", version, "--format", "json"}, out, err),
            1)
      << err;
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 3u) << out;
  EXPECT_EQ(rows[0]["result"], "OK") << rows[0];
  EXPECT_EQ(rows[0]["detail"], "OK; reports firmware " + version);
  EXPECT_EQ(rows[1]["result"], "Fail") << rows[1];
  EXPECT_EQ(rows[1]["detail"], "OK; but reports firmware '9.9.9', not " + version);
  EXPECT_EQ(rows[2]["result"], "Fail") << rows[2];
  EXPECT_EQ(rows[2]["detail"], "OK; but reports firmware '1.0.0', not " + version);
  for (int n : {1, 2, 3}) {
    // An empty prefix takes every line of device n; the reverse search finds its last DYNA_INFO,
    // and std::next on the reverse iterator is the line recorded just before it, which must be an
    // accepted login.
    const std::vector<std::string> lines = record_.lines("", macOf(n));
    const auto asked = std::find_if(lines.rbegin(), lines.rend(),
                                    [](const std::string& line) { return line.find("DYNA_INFO") != std::string::npos; });
    ASSERT_NE(asked, lines.rend()) << n;
    ASSERT_NE(std::next(asked), lines.rend()) << n;
    EXPECT_NE(std::next(asked)->find("LOGIN accepted"), std::string::npos) << "the last page asked after a login: "
                                                                          << *std::next(asked);
  }
  EXPECT_EQ(record_.lines("UPGRADE_REQUEST", macOf(1)).size(), 2u) << "the dropped transfer ran again";
  EXPECT_EQ(record_.lines("UPGRADE_REQUEST", macOf(2)).size(), 1u) << "a good transfer is not repeated";
  EXPECT_EQ(record_.lines("DATA dropped", macOf(1)).size(), 1u);
}

}  // namespace
