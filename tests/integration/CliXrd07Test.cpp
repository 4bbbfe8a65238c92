// `ziv-cli xrd07` end to end: the program in one private namespace,
// ziv-sim's devices (with their web servers) in another, and the simulated
// XRD-07 accessory on a pseudo-terminal. A backup of one device restored
// into another leaves the second with the first one's configuration.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using nlohmann::json;
using testing_support::TempFolder;

namespace {

// Runs ziv-cli xrd07 subcommands against two simulated devices with web servers and a simulated
// XRD-07 accessory on a pseudo-terminal at port(). startDevices writes both devices with distinct
// configuration files, starts the simulator recording web requests to webRecord(), then starts the
// accessory and waits for its ready line. run always passes --port, and adds the search options
// only when search is true; read and write pass false. Tests judge results by the file the
// accessory holds and by what the web record shows reached each device.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
const std::string kFirst = "00-1C-5A-00-00-21";
const std::string kSecond = "00-1C-5A-00-00-22";
// The two files differ in address and name, and only the first has a note line, so a whole-file
// comparison tells them apart.
const std::string kFirstConfig = "[netDev1]\nipv4Addr=198.18.1.21\n[misc]\nname=first unit\nnote=kept on the accessory\n";
const std::string kSecondConfig = "[netDev1]\nipv4Addr=198.18.1.22\n[misc]\nname=second unit\n";

class CliXrd07Test : public testing_support::TwoHostTest {
 protected:
  void startDevices() {
    json devices = json::array();
    devices.push_back({{"macAddr", kFirst},
                       {"deviceIp", "198.18.1.21"},
                       {"netMask", "255.255.0.0"},
                       {"web", {{"configFile", kFirstConfig}}}});
    devices.push_back({{"macAddr", kSecond},
                       {"deviceIp", "198.18.1.22"},
                       {"netMask", "255.255.0.0"},
                       {"web", {{"configFile", kSecondConfig}}}});
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string(), "--record-web", webRecord().string()});
    // The accessory links its pseudo-terminal at port(), the path every run passes as --port.
    accessory_ = lab_.spawn(utility_, {ZIV_SIM_PATH, "xrd07", "--link", port().string()});
    ASSERT_TRUE(accessory_.waitForLine("ready", std::chrono::seconds(20))) << "ziv-sim xrd07 did not start";
  }

  std::filesystem::path port() const { return data_.path() / "ttyXRD07"; }
  std::filesystem::path webRecord() const { return data_.path() / "web.jsonl"; }

  int run(std::vector<std::string> args, std::string& out, std::string& err, bool search = true) {
    const auto errFile = data_.path() / "stderr.txt";
    // Same wrapping as in the other CLI tests: no password from the environment, stderr into
    // stderr.txt.
    std::vector<std::string> line{"env", "-u", "ZIV_DEVICE_PASSWORD", "sh", "-c", "exec \"$@\" 2>\"$0\"",
                                  errFile.string(), kCli, "xrd07"};
    line.insert(line.end(), args.begin(), args.end());
    line.insert(line.end(), {"--port", port().string()});
    // Search options only for commands that reach a device; read and write go to the accessory
    // alone.
    if (search) line.insert(line.end(), {"--data-dir", data_.path().string(), "--retries", "2", "--interval", "300"});
    const int status = lab_.exec(utility_, line, &out);
    err = testing_support::readFile(errFile);
    return status;
  }

  TempFolder data_{"cli-xrd07"};
  testing_support::LabProcess accessory_;
};

TEST_F(CliXrd07Test, BackupOfOneDeviceRestoredIntoAnotherGivesItTheSameConfiguration) {
  startDevices();
  std::string out;
  std::string err;
  ASSERT_EQ(run({"backup", "--mac", kFirst, "--format", "json"}, out, err), 0) << err << out;
  EXPECT_EQ(json::parse(out).at(0).at("result"), "OK") << out;

  // What the accessory holds is the first device's file.
  const auto held = data_.path() / "held.ini";
  ASSERT_EQ(run({"read", "--out", held.string()}, out, err, false), 0) << err;
  // After a backup the accessory holds the first device's file byte for byte.
  EXPECT_EQ(testing_support::readFile(held), kFirstConfig);

  ASSERT_EQ(run({"restore", "--mac", kSecond, "--format", "json"}, out, err), 0) << err << out;
  EXPECT_EQ(json::parse(out).at(0).at("result"), "OK") << out;

  // The second device now hands out the first one's configuration: back it
  // up in turn and read what the accessory then holds.
  ASSERT_EQ(run({"backup", "--mac", kSecond}, out, err), 0) << err << out;
  const auto second = data_.path() / "second.ini";
  // read takes --data-dir, as every command does.
  ASSERT_EQ(run({"read", "--out", second.string(), "--data-dir", data_.path().string()}, out, err, false), 0) << err;
  // Backing up the second device after the restore yields the first device's file, so the restore
  // carried it whole.
  EXPECT_EQ(testing_support::readFile(second), kFirstConfig);
}

TEST_F(CliXrd07Test, RefusedAccessoryNamesTheReasonAndSendsNothingToTheDevice) {
  startDevices();
  accessory_.stop();
  // Restarted with --wrong-reset, which the CLI must refuse with the invalid-format message.
  accessory_ = lab_.spawn(utility_, {ZIV_SIM_PATH, "xrd07", "--link", port().string(), "--wrong-reset"});
  ASSERT_TRUE(accessory_.waitForLine("ready", std::chrono::seconds(20)));
  std::string out;
  std::string err;
  EXPECT_EQ(run({"restore", "--mac", kSecond}, out, err), 1);
  EXPECT_NE(err.find("XRD-07 Fail: Invalid data format from XRD-07."), std::string::npos) << err;
  // No upload in the web record: the refused restore sent nothing to the device.
  EXPECT_EQ(testing_support::readFile(webRecord()).find("upload"), std::string::npos);
  // write, given any existing file, is refused with the same message.
  EXPECT_EQ(run({"write", "--file", (data_.path() / "devices.json").string()}, out, err, false), 1);
  EXPECT_NE(err.find("XRD-07 Fail: Invalid data format from XRD-07."), std::string::npos) << err;
}

// No devices or accessory are started; the port path is never created.
TEST_F(CliXrd07Test, PortThatCannotBeOpenedSaysWhy) {
  std::string out;
  std::string err;
  const auto missing = data_.path() / "no-such-port";
  // sh -c takes the program as $0 and the port, output and error paths as $1 to $3; exit status 1
  // is expected.
  EXPECT_EQ(lab_.exec(utility_, {"sh", "-c", "exec \"$0\" xrd07 read --port \"$1\" --out \"$2\" 2>\"$3\"", kCli,
                                 missing.string(), (data_.path() / "x.ini").string(),
                                 (data_.path() / "stderr.txt").string()}),
            1);
  err = testing_support::readFile(data_.path() / "stderr.txt");
  EXPECT_NE(err.find("Unable to open COM port."), std::string::npos) << err;
  // The system's own reason for the failed open must appear after the program's message.
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
}

}  // namespace
