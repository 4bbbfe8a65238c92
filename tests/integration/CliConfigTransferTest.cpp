// `ziv-cli export` and `ziv-cli import` end to end: the program in one
// private namespace, ziv-sim's web servers in another, the simulator's web
// record telling what reached each device.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Sha256.h"
#include "support/SimWebRecord.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using nlohmann::json;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// The command-line binary, found in the build's binary directory.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

// A single-digit suffix, so n stays below 10.
std::string macOf(int n) { return "00-1C-5A-00-00-0" + std::to_string(n); }
// Each device gets distinct config text, so downloaded files can be compared with it.
std::string configOf(int n) { return "[misc]\r\nname=device-" + std::to_string(n) + "\r\n"; }

class CliConfigTransferTest : public testing_support::TwoHostTest {
 protected:
  // Devices 1..webs.size() at 198.18.1.11.., with their web switches.
  void startDevices(const std::vector<json>& webs) {
    json devices = json::array();
    for (std::size_t i = 0; i < webs.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      json web = webs[i];
      // Added to every web object, on top of any switches the test passed.
      web["configFile"] = configOf(n);
      devices.push_back({{"macAddr", macOf(n)},
                         {"deviceIp", "198.18.1." + std::to_string(10 + n)},
                         {"netMask", "255.255.0.0"},
                         {"web", web}});
    }
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    // The web record lets requestsSeen list what reached each device.
    startSim({"--devices", file.string(), "--record-web", record_.string()});
  }

  // The command line of `ziv-cli command args`, its standard error into errFile_.
  std::vector<std::string> commandLine(const std::string& command, const std::vector<std::string>& args) const {
    // no_proxy keeps HTTP to the lab range away from any proxy in the environment, and the sh
    // wrapper sends standard error to errFile_.
    std::vector<std::string> line{"env", "-u", "ZIV_DEVICE_PASSWORD", "no_proxy=198.18.0.0/15", "sh", "-c",
                                  "exec \"$@\" 2>\"$0\"", errFile_.string(), kCli, command};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"--data-dir", data_.path().string(), "--retries", "2", "--interval", "300"});
    return line;
  }

  int run(const std::string& command, const std::vector<std::string>& args, std::string& out, std::string& err) {
    const int status = lab_.exec(utility_, commandLine(command, args), &out);
    err = readFile(errFile_);
    return status;
  }

  // The manifest's entries by MAC.
  std::map<std::string, json> manifest() const {
    std::map<std::string, json> entries;
    const json document = json::parse(readFile(backups_ / "manifest.json"));
    // A repeated MAC keeps only its last entry.
    for (const json& entry : document["devices"]) entries[entry["macAddr"]] = entry;
    return entries;
  }

  std::vector<std::string> requestsSeen() const { return testing_support::simWebRequests(record_); }

  TempFolder data_{"cli-config"};
  // The simulator's web record, one JSON document per line.
  const std::filesystem::path record_ = data_.path() / "web.jsonl";
  const std::filesystem::path errFile_ = data_.path() / "stderr.txt";
  const std::filesystem::path backups_ = data_.path() / "backups";
};

TEST_F(CliConfigTransferTest, ExportWritesFilesAndAManifestThatKeepsOtherDevices) {
  // The second device refuses login, so one row fails and the others succeed.
  startDevices({json::object(), {{"refuseLogin", true}}, json::object()});
  std::string out;
  std::string err;
  // Exit 1 because one device failed.
  EXPECT_EQ(run("export", {"--to", backups_.string(), "--all", "--format", "csv"}, out, err), 1) << err;
  std::istringstream lines(out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // A header and one row per device.
  ASSERT_EQ(rows.size(), 4u) << out;
  EXPECT_NE(rows[1].find(",OK,Success"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(",Fail,Login failed."), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find(",OK,Success"), std::string::npos) << rows[3];
  EXPECT_NE(err.find("Config Export: " + macOf(2) + " Login failed."), std::string::npos) << err;

  std::map<std::string, json> entries = manifest();
  // The failed device gets no manifest entry.
  ASSERT_EQ(entries.size(), 2u) << readFile(backups_ / "manifest.json");
  for (const int n : {1, 3}) {
    const json& entry = entries[macOf(n)];
    EXPECT_EQ(entry["file"], macOf(n) + "-config.ini");
    EXPECT_EQ(entry["deviceIp"], "198.18.1." + std::to_string(10 + n));
    // Compares byte counts, which matches because the file holds exactly the device's config text.
    EXPECT_EQ(entry["size"], configOf(n).size());
    EXPECT_EQ(entry["sha256"], platform::sha256Hex(readFile(backups_ / (macOf(n) + "-config.ini"))));
    EXPECT_FALSE(entry["modelName"].get<std::string>().empty());
    EXPECT_FALSE(entry["firmwareVersion"].get<std::string>().empty());
  }
  // Saved to show that the later single-device export leaves this entry untouched.
  const std::string firstTime = entries[macOf(3)]["exportedAt"];
  struct stat status {};
  ASSERT_EQ(::stat((backups_ / "manifest.json").c_str(), &status), 0);
  // The manifest is readable and writable by its owner only.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // A later export of one device keeps the other's entry as it was.
  std::ofstream(backups_ / (macOf(1) + "-config.ini")) << "changed meanwhile";
  ASSERT_EQ(run("export", {"--to", backups_.string(), "--mac", macOf(1)}, out, err), 0) << err;
  entries = manifest();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(readFile(backups_ / (macOf(1) + "-config.ini")), configOf(1));
  EXPECT_EQ(entries[macOf(1)]["sha256"], platform::sha256Hex(configOf(1)));
  EXPECT_EQ(entries[macOf(3)]["exportedAt"], firstTime);
}

TEST_F(CliConfigTransferTest, ImportReachesTheOneDeviceNamed) {
  startDevices({json::object(), json::object()});
  const auto file = data_.path() / "site.ini";
  std::ofstream(file) << "[misc]\r\nname=site\r\n";
  std::string out;
  std::string err;
  ASSERT_EQ(run("import", {"--file", file.string(), "--mac", macOf(2), "--format", "json"}, out, err), 0) << err;
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["macAddr"], macOf(2));
  EXPECT_EQ(rows[0]["detail"], "Success");
  const std::vector<std::string> seen = requestsSeen();
  // Every recorded request ends in the second device's MAC, so the first device was never reached.
  for (const std::string& request : seen) EXPECT_TRUE(request.ends_with(macOf(2))) << request;
  // The device reported the upload as applied.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "confirm updated " + macOf(2)), seen.end());

  // A file that is not there: the device is logged in to, nothing is sent.
  EXPECT_EQ(run("import", {"--file", (data_.path() / "none.ini").string(), "--mac", macOf(1), "--format", "json"},
                out, err),
            1)
      << err;
  // A missing file is reported with the open error's code in the detail.
  EXPECT_EQ(json::parse(out)[0]["detail"], "File not found. (open file failed error code:2)");
}

// Ctrl-C while a device trickles its file: the running export ends within
// the stop's second instead of the file's minutes, the queued one is
// cancelled, and the rows say so.
TEST_F(CliConfigTransferTest, AnInterruptEndsTheRunningExport) {
  // The first device sends its file slowly, so its download is still running when the signal
  // arrives.
  startDevices({{{"configTrickle", true}}, json::object()});
  testing_support::LabProcess cli =
      lab_.spawn(utility_, commandLine("export", {"--to", backups_.string(), "--all", "--format", "json"}));
  // Waits until the first device has seen a download request, so the interrupt lands mid-transfer.
  ASSERT_TRUE(testing_support::waitUntil([this] {
    const std::vector<std::string> seen = requestsSeen();
    return std::find(seen.begin(), seen.end(), "download " + macOf(1)) != seen.end();
  }));
  ::kill(cli.pid(), SIGINT);
  std::string out;
  // The run must end well within 20 s and exit 1.
  EXPECT_EQ(cli.finish(out, std::chrono::seconds(20)), 1) << readFile(errFile_);
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 2u) << out;
  // The running download ends as stopped, and the queued device is cancelled.
  EXPECT_EQ(rows[0]["detail"], "Failed (download failed: stopped error code:42)");
  EXPECT_EQ(rows[1]["detail"], "Cancelled.");
  // No partial file is left behind for the stopped device.
  EXPECT_FALSE(std::filesystem::exists(backups_ / (macOf(1) + "-config.ini")));
}

}  // namespace
