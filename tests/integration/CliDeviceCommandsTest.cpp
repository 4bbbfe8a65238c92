// `ziv-cli locate`, `unlock` and `reboot` end to end: the program in one
// private namespace, ziv-sim in another, its command record telling what
// reached each device.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/SimCommandRecord.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using nlohmann::json;
using testing_support::SimCommandRecord;
using testing_support::TempFolder;

namespace {

// Path of the built ziv-cli, run on the utility host through lab_.exec.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
const std::string kFirst = "00-1C-5A-00-00-01";
const std::string kSecond = "00-1C-5A-00-00-02";

class CliDeviceCommandsTest : public testing_support::TwoHostTest {
 protected:
  // Every sim started here writes its command record to record_'s file, which the tests read to
  // see what reached each device; args is taken by value so the caller's list stays unchanged.
  void startDevices(std::vector<std::string> args) {
    args.insert(args.end(), {"--record-commands", record_.file().string()});
    startSim(args);
  }

  // Runs a device command with a short search; standard error goes to
  // `err`. No ZIV_DEVICE_PASSWORD from the test's own environment.
  int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    const auto errFile = data_.path() / "stderr.txt";
    // env -u drops ZIV_DEVICE_PASSWORD; the error file's path becomes $0 of sh, so 2>"$0" sends
    // standard error there, and kCli with the arguments becomes "$@", run by exec so the status is
    // ziv-cli's.
    std::vector<std::string> command{"env", "-u", "ZIV_DEVICE_PASSWORD", "sh", "-c", "exec \"$@\" 2>\"$0\"",
                                     errFile.string(), kCli};
    command.insert(command.end(), args.begin(), args.end());
    // Appended after the command's own arguments: the data folder and a search of two retries 300
    // apart.
    command.insert(command.end(), {"--data-dir", data_.path().string(), "--retries", "2", "--interval", "300"});
    const int status = lab_.exec(utility_, command, &out);
    // Read after the process has ended; each run overwrites the same stderr.txt, so err holds only
    // the latest run.
    err = testing_support::readFile(errFile);
    return status;
  }

  // The password is part of the file name, so different passwords never share a file; the path
  // goes straight into a ziv-cli argument.
  std::filesystem::path passwordFile(const std::string& password) {
    const auto file = data_.path() / ("password-" + password);
    std::ofstream(file) << password << "\n";
    return file;
  }

  TempFolder data_{"cli-device"};
  // Declared after data_, so data_ is already built when its path is used here.
  SimCommandRecord record_{data_.path() / "commands.txt"};
};

// Of two devices only kSecond is chosen; the test expects one OK row, a LOCATE start then stop in
// the record, kFirst never named there, and a countdown on standard error down to "0 s left".
TEST_F(CliDeviceCommandsTest, LocateSignalsForTheSecondsGivenThenStops) {
  startDevices({"--count", "2", "--net", "198.18.1.0/24"});
  std::string out;
  std::string err;
  ASSERT_EQ(run({"locate", "--mac", kSecond, "--seconds", "1", "--format", "json"}, out, err), 0) << err;
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 1u) << out;
  EXPECT_EQ(rows[0]["macAddr"], kSecond);
  EXPECT_EQ(rows[0]["deviceIp"], "198.18.1.2");
  EXPECT_EQ(rows[0]["result"], "OK");
  EXPECT_EQ(rows[0]["detail"], "signalled its position for 1 s");
  EXPECT_EQ(record_.lines("LOCATE"), (std::vector<std::string>{"LOCATE start", "LOCATE stop"}));
  EXPECT_EQ(testing_support::readFile(record_.file()).find(kFirst), std::string::npos)
      << "the device not chosen is left alone";
  EXPECT_NE(err.find("locate: 0 s left"), std::string::npos) << err;
}

TEST_F(CliDeviceCommandsTest, ADirectedSearchFindsOnlyTheDevicesItAsks) {
  startDevices({"--count", "3", "--net", "198.18.1.0/24"});
  std::string out;
  std::string err;
  ASSERT_EQ(run({"locate", "--all", "--range", "198.18.1.2-198.18.1.3", "--seconds", "1", "--format", "json"}, out,
                err),
            0)
      << err;
  json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 2u) << out;
  EXPECT_EQ(rows[0]["deviceIp"], "198.18.1.2");
  EXPECT_EQ(rows[1]["deviceIp"], "198.18.1.3");
  EXPECT_EQ(testing_support::readFile(record_.file()).find(kFirst), std::string::npos)
      << "198.18.1.1 lies outside the range";

  // The device at the one address asked for is found; another MAC is not.
  EXPECT_EQ(run({"reboot", "--mac", kFirst, "--ip", "198.18.1.2"}, out, err), 1);
  EXPECT_NE(err.find(kFirst + " was not found by the search"), std::string::npos) << err;
}

TEST_F(CliDeviceCommandsTest, AChosenMacTheSearchDidNotFindIsNamedAndNothingIsDone) {
  startDevices({"--count", "2", "--net", "198.18.1.0/24"});
  std::string out;
  std::string err;
  // One MAC exists, the other does not: the run fails as a whole, printing no rows and sending no
  // command even to the device that was found.
  EXPECT_EQ(run({"reboot", "--mac", kFirst, "--mac", "00-1C-5A-00-00-09"}, out, err), 1);
  EXPECT_NE(err.find("ziv-cli: 00-1C-5A-00-00-09 was not found by the search"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_TRUE(record_.lines().empty()) << testing_support::readFile(record_.file());
}

TEST_F(CliDeviceCommandsTest, UnlockWithAWrongPasswordFailsAndWithTheRightOneSucceeds) {
  // The single sim device takes s3cret; a password file holding "wrong" must give a Fail row in
  // CSV with CRLF line ends, a warning on standard error and no accepted login.
  startDevices({"--count", "1", "--net", "198.18.1.0/24", "--password", "s3cret"});
  std::string out;
  std::string err;
  EXPECT_EQ(run({"unlock", "--all", "--format", "csv", "--device-password-file", passwordFile("wrong")}, out, err), 1)
      << err;
  EXPECT_EQ(out, "macAddr,deviceIp,modelName,result,detail\r\n"
                 "00-1C-5A-00-00-01,198.18.1.1,ZIV-AP1000,Fail,Unlock failed.\r\n");
  EXPECT_NE(err.find("ziv-cli: warning: Unlock failed."), std::string::npos) << err;
  EXPECT_EQ(record_.count("LOGIN accepted"), 0u);

  // The same device with the right password gives an OK row and "Unlock OK." on standard error.
  ASSERT_EQ(run({"unlock", "--mac", kFirst, "--format", "json", "--device-password-file", passwordFile("s3cret")},
                out, err),
            0)
      << err;
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["result"], "OK");
  EXPECT_EQ(rows[0]["detail"], "unlocked");
  EXPECT_NE(err.find("ziv-cli: Unlock OK."), std::string::npos) << err;
}

// As in the desktop program: with several chosen, one already logged in
// refuses the whole unlock before anything is tried.
TEST_F(CliDeviceCommandsTest, UnlockOfSeveralDevicesOneAlreadyUnlockedIsRefused) {
  // The first device has no password field, the second takes s3cret; unlocking both with s3cret is
  // expected to fail with status 1 and one identical Fail row for each.
  const auto devices = data_.path() / "devices.json";
  std::ofstream(devices) << json{{"devices", json::array({{{"macAddr", kFirst}, {"deviceIp", "198.18.1.1"}},
                                                          {{"macAddr", kSecond},
                                                           {"deviceIp", "198.18.1.2"},
                                                           {"password", "s3cret"}}})}}
                                .dump();
  startDevices({"--devices", devices.string()});
  std::string out;
  std::string err;
  EXPECT_EQ(run({"unlock", "--all", "--format", "json", "--device-password-file", passwordFile("s3cret")}, out, err),
            1);
  const json rows = json::parse(out);
  ASSERT_EQ(rows.size(), 2u);
  for (const json& row : rows) {
    EXPECT_EQ(row["result"], "Fail");
    EXPECT_EQ(row["detail"], "Some of the selected devices are already unlocked.");
  }
  // The login pass opened the first; the second never saw its password.
  EXPECT_FALSE(record_.lines("LOGIN accepted", kFirst).empty());
  EXPECT_TRUE(record_.lines("LOGIN accepted", kSecond).empty());
}

TEST_F(CliDeviceCommandsTest, RebootSendsItWithItsLoginAndSaysSo) {
  // Two devices that wait 30 s on reboot; the command is expected to exit 0 with an OK row for
  // each and two REBOOT lines in the record, without a device password file.
  startDevices({"--count", "2", "--net", "198.18.1.0/24", "--reboot-seconds", "30"});
  std::string out;
  std::string err;
  ASSERT_EQ(run({"reboot", "--all", "--format", "csv"}, out, err), 0) << err;
  EXPECT_EQ(out, "macAddr,deviceIp,modelName,result,detail\r\n"
                 "00-1C-5A-00-00-01,198.18.1.1,ZIV-AP1000,OK,reboot sent\r\n"
                 "00-1C-5A-00-00-02,198.18.1.2,ZIV-AP1000,OK,reboot sent\r\n");
  EXPECT_EQ(record_.count("REBOOT"), 2u);
}

TEST_F(CliDeviceCommandsTest, InputThatCannotBeUsedExitsWithTwoBeforeAnythingIsSent) {
  startDevices({"--count", "1", "--net", "198.18.1.0/24"});
  // Each case pairs arguments with text expected on standard error; the third case's password is
  // 33 'p', one past the 32 the message allows, and its file is written while the list is built,
  // before any run.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"locate"}, "locate needs the devices"},
      {{"unlock", "--mac", kFirst}, "unlock needs the password"},
      {{"unlock", "--mac", kFirst, "--device-password-file", passwordFile(std::string(33, 'p'))},
       "the device password has 33 characters; at most 32"},
  };
  for (const auto& [args, message] : cases) {
    // Failures inside the loop are labelled with the case's message.
    SCOPED_TRACE(message);
    std::string out;
    std::string err;
    EXPECT_EQ(run(args, out, err), 2);
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
  // Checked once after all cases: none of the three runs, each ending with status 2, sent a
  // command to the device.
  EXPECT_TRUE(record_.lines().empty());
}

}  // namespace
