// ziv-cli with the device credential list: a management start logs in with
// the passwords of custom.dat; a start without the utility password has only
// the default device password.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "access/DeviceCredentialFile.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using nlohmann::json;
using testing_support::TempFolder;

namespace {

// Path of the built ziv-cli; every test runs it inside the utility host through lab_.exec, never
// directly.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
// Written into the scrambled password file in SetUp and into the plain file given with
// --utility-password-file; the wrong-password test derives "utility-Pw" (last character dropped)
// and "utility-Pw9x" (one added) from it.
const std::string kUtilityPassword = "utility-Pw9";
const std::string kOwnMac = "00-1C-5A-00-00-01";
const std::string kOtherMac = "00-1C-5A-00-00-02";

// One entry of ziv-sim's devices.json; only MAC, address and device password vary, every other
// field is the same for both devices.
json simDevice(const std::string& mac, const std::string& ip, const std::string& password) {
  return {{"macAddr", mac},           {"deviceIp", ip},          {"netMask", "255.255.0.0"},
          {"gateway", "198.18.0.254"}, {"dns1", "198.18.0.253"}, {"dns2", "198.18.0.252"},
          {"modelName", "ZIV-AP100"}, {"firmwareVersion", "V1"}, {"replyMode", "unicast"},
          {"password", password}};
}

class CliCredentialListTest : public testing_support::TwoHostTest {
 protected:
  // The order matters: the key must exist before the utility password and the credential list are
  // written, since both are scrambled with keyFile.key(), and the list is also sealed with the
  // utility password, so a later run must present that same password to read it.
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped()) return;
    // One device with a password of its own in the list, one that takes the
    // list's default entry; neither has the factory password.
    const auto devices = data_.path() / "devices.json";
    // own-pass-1 matches the list entry for kOwnMac; star-pass matches only the "*" entry, so the
    // second device can log in only through the list's default.
    std::ofstream(devices) << json{{"devices", json::array({simDevice(kOwnMac, "198.18.1.10", "own-pass-1"),
                                                            simDevice(kOtherMac, "198.18.1.11", "star-pass")})}}
                                  .dump();
    startSim({"--devices", devices.string()});

    // Creates the key in data_ when there is none; later ziv-cli runs read the same key from the
    // same folder.
    ScramblingKeyFile keyFile(data_.path());
    ASSERT_TRUE(succeeded(keyFile.loadOrCreate()));
    UtilityPasswordFile passwordFile(data_.path(), keyFile.key());
    ASSERT_TRUE(succeeded(passwordFile.write(kUtilityPassword)));
    // Two entries: "Default" with MAC "*" for any device, and one tied to kOwnMac; the write must
    // report written or the fixture stops.
    ASSERT_EQ(writeCredentialEntries(data_.path() / kDeviceCredentialFileName, keyFile.key(), kUtilityPassword,
                                     {{"Default", "admin", "*", "star-pass"}, {"198.18.1.10", "admin", kOwnMac, "own-pass-1"}}),
              CredentialWriteStatus::written);
  }

  // Runs `search --login` with one retry and JSON output, plus `extra`; `found` is filled only on
  // exit 0, so a failing run leaves it as it was, and the status is returned for the caller to
  // check.
  int search(const std::vector<std::string>& extra, json& found) {
    std::vector<std::string> args{kCli,     "search",      "--format", "json", "--data-dir", data_.path().string(),
                                  "--retries", "1", "--interval", "300", "--login"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string output;
    // lab_.exec runs the argument list on the utility host and puts its standard output into
    // `output`.
    const int status = lab_.exec(utility_, args, &output);
    if (status == 0) found = json::parse(output);
    return status;
  }

  // The exit status; standard output and error both land in `output`.
  int runCli(const std::vector<std::string>& cliArgs, std::string& output) {
    // "sh" fills $0 and kCli plus cliArgs become "$@"; exec replaces the shell, so the status is
    // ziv-cli's own, and 2>&1 sends its error text into the captured output.
    std::vector<std::string> args{"sh", "-c", "exec \"$@\" 2>&1", "sh", kCli};
    args.insert(args.end(), cliArgs.begin(), cliArgs.end());
    return lab_.exec(utility_, args, &output);
  }

  std::filesystem::path writePasswordFile(const std::string& password) {
    const auto file = data_.path() / "utility-password";
    // Every call writes the same file, so a later call replaces the password an earlier one left.
    std::ofstream(file) << password << "\n";
    return file;
  }

  // Holds devices.json, the key, the utility password file and the credential list for one test.
  TempFolder data_{"cli-credentials"};
};

// The same two devices answer both searches; only the utility password file differs, and the test
// expects loginState 1 on every row with it and 2 on every row without it.
TEST_F(CliCredentialListTest, ManagementStartLogsInWithTheListWhereASearchOnlyStartCannot) {
  json managed;
  ASSERT_EQ(search({"--utility-password-file", writePasswordFile(kUtilityPassword).string()}, managed), 0);
  ASSERT_EQ(managed.size(), 2u) << managed.dump(1);
  for (const json& row : managed) EXPECT_EQ(row["loginState"], 1) << row.dump();

  json plain;
  ASSERT_EQ(search({}, plain), 0);
  ASSERT_EQ(plain.size(), 2u);
  for (const json& row : plain) EXPECT_EQ(row["loginState"], 2) << row.dump();
}

TEST_F(CliCredentialListTest, AWrongUtilityPasswordEndsTheStartBeforeAnySearch) {
  // Each near miss of the real password must end the run with status 1.
  for (const std::string& wrong : {kUtilityPassword.substr(0, kUtilityPassword.size() - 1), kUtilityPassword + "x"}) {
    json found;
    EXPECT_EQ(search({"--utility-password-file", writePasswordFile(wrong).string()}, found), 1) << wrong;
  }
  std::string output;
  // A wrong password given through ZIV_UTILITY_PASSWORD instead of a file is expected to end the
  // run with status 1 as well, with nothing in the captured output.
  EXPECT_EQ(lab_.exec(utility_, {"env", "ZIV_UTILITY_PASSWORD=wrong-password", kCli, "search", "--data-dir",
                                 data_.path().string(), "--retries", "1", "--interval", "100"},
                      &output),
            1);
  EXPECT_EQ(output, "");
}

// The desktop program and the command line follow the same key rules: a new
// key beside an existing key.dat could never read it, so neither makes one.
TEST_F(CliCredentialListTest, AMissingKeyBesideKeyDatIsReportedAndNotReplaced) {
  // Only the key is removed; the credential list and password file scrambled with it stay in
  // data_.
  const auto keyPath = data_.path() / ScramblingKeyFile::kFileName;
  std::filesystem::remove(keyPath);
  std::string output;
  EXPECT_EQ(runCli({"search", "--data-dir", data_.path().string(), "--retries", "1", "--interval", "100",
                    "--utility-password-file", writePasswordFile(kUtilityPassword).string()},
                   output),
            1);
  // The refusal names the full path of the missing key, so a maintainer changing the message must
  // keep the path in it.
  EXPECT_NE(output.find("management start refused: The scrambling key " + keyPath.string() + " is missing"),
            std::string::npos)
      << output;
  // The run must not leave a new key behind in place of the removed one.
  EXPECT_FALSE(std::filesystem::exists(keyPath));
  // No "search:" text means the refusal came before any search started.
  EXPECT_EQ(output.find("search:"), std::string::npos) << output;
}

TEST_F(CliCredentialListTest, AManagementStartIsRefusedWhileNoUtilityPasswordHasBeenCreated) {
  // With the password file gone, neither the right password nor any other may start management.
  std::filesystem::remove(data_.path() / UtilityPasswordFile::kFileName);
  for (const std::string& anyPassword : {kUtilityPassword, std::string("anything-at-all")}) {
    std::string output;
    EXPECT_EQ(runCli({"search", "--data-dir", data_.path().string(), "--retries", "1", "--interval", "100",
                      "--utility-password-file", writePasswordFile(anyPassword).string()},
                     output),
              1);
    EXPECT_NE(output.find("management start refused: no utility password has been created"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("search:"), std::string::npos) << output;
  }
  // The search itself, without management, still runs.
  json plain;
  // Without --utility-password-file the run does not ask for management, so it still finds both
  // devices.
  ASSERT_EQ(search({}, plain), 0);
  EXPECT_EQ(plain.size(), 2u);
}

}  // namespace
