// `ziv-cli search --watch` end to end: the program in one private namespace,
// ziv-sim in another, restarted with other devices while the watch runs.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "discovery/NetworkWatch.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::LabProcess;
using testing_support::TempFolder;

namespace {

// Runs ziv-cli search --watch in the utility namespace as a long-lived process and checks the JSON
// lines it prints as devices appear, change address and stop. startSimWith writes a device list
// and calls startSim with it, so a test changes what the network holds by calling it again while
// the watch keeps running. events parses stdout from the watch's output file, and searchesDone
// counts progress lines on stderr to know how many whole searches have passed. stopWatch sends
// SIGINT and waits up to 30 seconds for the exit status.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
const std::string kFirst = "00-1C-5A-00-00-01";
const std::string kSecond = "00-1C-5A-00-00-02";
const std::string kThird = "00-1C-5A-00-00-03";

json simDevice(const std::string& mac, const std::string& ip) {
  // Mask, model and firmware are the same for every device, so only the MAC and address differ;
  // the first expected line shows these fields echoed back.
  return {{"macAddr", mac}, {"deviceIp", ip}, {"netMask", "255.255.0.0"}, {"modelName", "ZIV-AP100"},
          {"firmwareVersion", "V1"}};
}

class CliWatchTest : public testing_support::TwoHostTest {
 protected:
  void startSimWith(const json& devices) {
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string()});
  }

  void startWatch() {
    // exec leaves no shell between spawn and ziv-cli; stdout and stderr go to files read while it
    // runs, and --interval 2 keeps searches short.
    const std::string command = "exec " + kCli + " search --watch --interval 2 --data-dir '" +
                                data_.path().string() + "' >'" + outputFile().string() + "' 2>'" +
                                errorFile().string() + "'";
    watch_ = lab_.spawn(utility_, {"sh", "-c", command});
  }

  std::filesystem::path outputFile() const { return data_.path() / "watch.jsonl"; }
  std::filesystem::path errorFile() const { return data_.path() / "watch.err"; }

  // The complete lines printed so far, each parsed.
  std::vector<json> events() const {
    std::vector<json> lines;
    std::istringstream text(testing_support::readFile(outputFile()));
    std::string line;
    while (std::getline(text, line)) {
      // A line is kept only if getline did not hit end of file, so a last line still being written
      // is skipped while a finished one, whose newline was read, is kept.
      if (!text.eof()) lines.push_back(json::parse(line));
    }
    return lines;
  }

  std::size_t count(const std::string& event, const std::string& mac) const {
    const std::vector<json> lines = events();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const json& line) { return line["event"] == event && line["macAddr"] == mac; });
  }

  // Searches completed so far: one progress line each.
  std::size_t searchesDone() const {
    const std::string text = testing_support::readFile(errorFile());
    std::size_t searches = 0;
    // Each "watch: " occurrence counts as one search; searching from at + 1 moves past the
    // previous match.
    for (std::size_t at = text.find("watch: "); at != std::string::npos; at = text.find("watch: ", at + 1)) {
      ++searches;
    }
    return searches;
  }

  static bool waitUntil(const std::function<bool()>& condition) {
    return testing_support::waitUntil(condition, std::chrono::seconds(60));  // whole searches take their time
  }

  // A few more whole searches, so that a repeated report would have come.
  void letSearchesPass(std::size_t searches) {
    // Counted from now, so it waits for searches beyond those already done.
    const std::size_t until = searchesDone() + searches;
    ASSERT_TRUE(waitUntil([&] { return searchesDone() >= until; })) << testing_support::readFile(errorFile());
  }

  int stopWatch() {
    ::kill(watch_.pid(), SIGINT);
    std::string ignored;
    return watch_.finish(ignored, 30s);
  }

  TempFolder data_{"cli-watch"};
  LabProcess watch_;
};

TEST_F(CliWatchTest, AQuietNetworkIsReportedOnceAndThenNothing) {
  startSimWith(json::array({simDevice(kFirst, "198.18.1.10"), simDevice(kSecond, "198.18.1.11")}));
  startWatch();
  ASSERT_TRUE(waitUntil([&] { return events().size() >= 2; })) << testing_support::readFile(errorFile());
  // One more than NetworkWatch's count of missed searches for stopped, so any report needing that
  // many searches would have come.
  letSearchesPass(NetworkWatch::kMissedSearchesForStopped + 1);
  // Interrupted with SIGINT, the watch must exit with status 0.
  EXPECT_EQ(stopWatch(), 0);

  const std::vector<json> lines = events();
  ASSERT_EQ(lines.size(), 2u) << testing_support::readFile(outputFile());
  EXPECT_EQ(lines[0], (json{{"event", "appeared"}, {"macAddr", kFirst}, {"deviceIp", "198.18.1.10"},
                            {"modelName", "ZIV-AP100"}, {"firmwareVersion", "V1"}}));
  EXPECT_EQ(lines[1]["macAddr"], kSecond);
}

TEST_F(CliWatchTest, AnAppearingDeviceANewAddressAndAStoppedDeviceAreEachReportedOnce) {
  startSimWith(json::array({simDevice(kFirst, "198.18.1.10"), simDevice(kSecond, "198.18.1.11")}));
  startWatch();
  ASSERT_TRUE(waitUntil([&] { return events().size() >= 2; })) << testing_support::readFile(errorFile());

  // Device 1 moves to .99 and device 3 joins; device 2 stays as it was.
  startSimWith(json::array({simDevice(kFirst, "198.18.1.99"), simDevice(kSecond, "198.18.1.11"),
                            simDevice(kThird, "198.18.1.12")}));
  ASSERT_TRUE(waitUntil([&] { return count("changed", kFirst) == 1 && count("appeared", kThird) == 1; }))
      << testing_support::readFile(outputFile());

  // Device 2 is left out, so it must be reported stopped.
  startSimWith(json::array({simDevice(kFirst, "198.18.1.99"), simDevice(kThird, "198.18.1.12")}));
  ASSERT_TRUE(waitUntil([&] { return count("stopped", kSecond) == 1; })) << testing_support::readFile(outputFile());
  letSearchesPass(NetworkWatch::kMissedSearchesForStopped + 1);
  EXPECT_EQ(stopWatch(), 0);

  const std::vector<json> lines = events();
  std::vector<std::string> reported;
  for (const json& line : lines) reported.push_back(line["event"].get<std::string>() + " " + line["macAddr"].get<std::string>());
  // The order is checked too: the two first appearances, then the change and the new device, then
  // the stop.
  EXPECT_EQ(reported, (std::vector<std::string>{"appeared " + kFirst, "appeared " + kSecond, "changed " + kFirst,
                                                "appeared " + kThird, "stopped " + kSecond}))
      << testing_support::readFile(outputFile());
  const auto changed = std::find_if(lines.begin(), lines.end(), [](const json& l) { return l["event"] == "changed"; });
  ASSERT_NE(changed, lines.end());
  EXPECT_EQ((*changed)["deviceIp"], "198.18.1.99");
  // previous holds only the field that changed, the old address.
  EXPECT_EQ((*changed)["previous"], (json{{"deviceIp", "198.18.1.10"}}));
}

}  // namespace
