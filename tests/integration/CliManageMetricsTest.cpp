// `ziv-cli manage run --metrics` end to end: the service in one private
// namespace with ziv-sim's devices in another, its page fetched from inside
// the service's namespace and checked line by line.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "support/ExpositionFormatCheck.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::LabProcess;
using testing_support::TempFolder;

namespace {

// Path of the built ziv-cli, run on the utility host.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
// Stored scrambled by SetUp and in plain text in passwordFile_ for --utility-password-file.
const std::string kUtilityPassword = "utility-Pw9";

class CliManageMetricsTest : public testing_support::TwoHostTest {
 protected:
  // The key must exist before the scrambled password is written with it; the plain copy lets each
  // ziv-cli run prove the same password.
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped()) return;
    ScramblingKeyFile keyFile(data_.path());
    ASSERT_TRUE(keyFile.loadOrCreate()) << keyFile.error();
    UtilityPasswordFile passwordFile(data_.path(), keyFile.key());
    ASSERT_TRUE(passwordFile.write(kUtilityPassword)) << passwordFile.error();
    std::ofstream(passwordFile_) << kUtilityPassword << "\n";
  }

  // Prefixes `kCli manage`, appends the data folder and password file, merges standard error into
  // the output through sh, and fails the test with that output on a nonzero status; args is taken
  // by value and edited in place.
  void manageOk(std::vector<std::string> args) {
    args.insert(args.begin(), {kCli, "manage"});
    args.insert(args.end(), {"--data-dir", data_.path().string(), "--utility-password-file", passwordFile_.string()});
    std::string output;
    std::vector<std::string> line{"sh", "-c", "exec \"$@\" 2>&1", "sh"};
    line.insert(line.end(), args.begin(), args.end());
    ASSERT_EQ(lab_.exec(utility_, line, &output), 0) << output;
  }

  // Read afresh on each call, so a polling condition sees what the service has written since.
  std::string serviceLog() const { return testing_support::readFile(logFile_); }

  // Polls every 50 ms for at most 60 s; the condition is always checked at least once, and the
  // result is true as soon as it holds.
  static bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  TempFolder data_{"cli-manage-metrics"};
  // Declared after data_, so the folder already exists when these paths are built from it.
  std::filesystem::path passwordFile_ = data_.path() / "utility-password";
  std::filesystem::path logFile_ = data_.path() / "service.log";
};

TEST_F(CliManageMetricsTest, ThePageIsValidExpositionTextWithOneSeriesPerManagedDevice) {
  const auto devicesFile = data_.path() / "devices.json";
  json devices = json::array();
  for (const std::string n : {"01", "02", "03"}) {
    devices.push_back({{"macAddr", "00-1C-5A-00-00-" + n}, {"deviceIp", "198.18.1.1" + n.substr(1)},
                       {"netMask", "255.255.0.0"}, {"modelName", "ZIV-AP100"}});
  }
  std::ofstream(devicesFile) << json{{"devices", devices}}.dump();
  startSim({"--devices", devicesFile.string()});
  // The group name holds double quotes, so the page must escape them in the group label as Plant
  // \"North\".
  manageOk({"groups", "add", "Plant \"North\""});
  manageOk({"ranges", "add", "198.18.1.5", "198.18.1.50"});
  manageOk({"policies", "add-ip", "198.18.1.1", "198.18.1.20", "1"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"ENABLE_AUTO_REFRESH", "1"}, {"ENABLE_POLICY1", "1"}, {"INT_REFRESH_TIME", "4"},
           {"INT_QUERY_INFO_TIME", "1"}}) {
    manageOk({"settings", "set", key, value});
  }

  // Paths are single-quoted in the shell line; standard output and error both go to logFile_.
  LabProcess service = lab_.spawn(
      utility_, {"sh", "-c",
                 "exec " + kCli + " manage run --metrics 9187 --data-dir '" + data_.path().string() +
                     "' --utility-password-file '" + passwordFile_.string() + "' >'" + logFile_.string() + "' 2>&1"});
  // The second update pass is awaited so the counters on the page have had a full pass to fill.
  ASSERT_TRUE(waitUntil([&] { return serviceLog().find("manage: update pass 2:") != std::string::npos; }))
      << serviceLog();
  EXPECT_NE(serviceLog().find("metrics on http://127.0.0.1:9187/metrics"), std::string::npos) << serviceLog();

  std::string page;
  ASSERT_EQ(lab_.exec(utility_, {"curl", "-sS", "--max-time", "20", "http://127.0.0.1:9187/metrics"}, &page), 0);
  std::vector<testing_support::ExpositionSample> samples;
  EXPECT_EQ(testing_support::expositionProblems(page, &samples), std::vector<std::string>{}) << page;
  std::set<std::string> devicesUp;
  for (const auto& sample : samples) {
    if (sample.name != "ziv_device_up") continue;
    // The MAC is the 17 characters after the 5-character `mac="` prefix; insert(...).second is
    // false for a repeat, which catches a device with two ziv_device_up series.
    const std::size_t mac = sample.labels.find("mac=\"");
    ASSERT_NE(mac, std::string::npos) << sample.labels;
    EXPECT_TRUE(devicesUp.insert(sample.labels.substr(mac + 5, 17)).second) << sample.labels;
    EXPECT_NE(sample.labels.find(R"(group="Plant \"North\"")"), std::string::npos) << sample.labels;
  }
  EXPECT_EQ(devicesUp, (std::set<std::string>{"00-1C-5A-00-00-01", "00-1C-5A-00-00-02", "00-1C-5A-00-00-03"}))
      << page;
  EXPECT_NE(page.find("\nziv_management_polling_cycles_total "), std::string::npos) << page;
  // The range passes found the three devices; every status log line was written.
  EXPECT_NE(page.find("\nziv_management_devices_found_total 3\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\nziv_management_status_log_write_failures_total 0\n"), std::string::npos) << page;

  ::kill(service.pid(), SIGTERM);
  std::string ignored;
  EXPECT_EQ(service.finish(ignored, 60s), 0) << serviceLog();
}

}  // namespace
