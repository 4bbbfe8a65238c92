// `ziv-cli password init|change` and `ziv-cli credentials list|set|delete`:
// the utility password made and replaced without a display, with the
// dialogs' rules, and the device credential list kept readable under the
// new one and edited with the list dialog's checks.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "access/DeviceCredentialFile.h"
#include "access/DeviceCredentials.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "support/NetnsLab.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace {

const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
const std::string kMac = "00-1C-5A-00-00-01";

class CliPasswordTest : public ::testing::Test {
 protected:
  // The exit status; standard output and error both land in `output`.
  int run(const std::vector<std::string>& args, std::string& output, const std::string& command = "password") {
    // The shell replaces itself with env, which sends standard error into the captured output and
    // removes the three password variables. The program can then get passwords only from the files
    // a test passes, not from the environment the tests run in.
    std::vector<std::string> argv{"sh",  "-c", "exec \"$@\" 2>&1", "sh", "env", "-u", "ZIV_UTILITY_PASSWORD",
                                  "-u",  "ZIV_NEW_UTILITY_PASSWORD", "-u", "ZIV_DEVICE_PASSWORD", kCli, command};
    argv.insert(argv.end(), args.begin(), args.end());
    // --data-dir is added after the caller's arguments, so every run works on the temporary
    // "program" folder.
    argv.insert(argv.end(), {"--data-dir", folder().string()});
    return testing_support::runProgram(argv, &output);
  }

  // Writes the password and a newline into the temporary folder, outside folder(), and returns the
  // file's path. Using a name again overwrites the earlier file; for example, "new" is written
  // twice in the change test.
  std::string passwordFile(const std::string& name, const std::string& password) {
    const auto file = files_.path() / name;
    std::ofstream(file) << password << "\n";
    return file.string();
  }

  // The utility password and a credential list, as ziv-search leaves them.
  void createAsTheDesktopDoes(const std::string& password) {
    std::filesystem::create_directories(folder());
    ScramblingKeyFile keyFile(folder());
    ASSERT_TRUE(succeeded(keyFile.loadOrCreate()));
    ASSERT_TRUE(succeeded(UtilityPasswordFile(folder(), keyFile.key()).write(password)));
    // "Default" with MAC "*" is the list's default entry. kMac is the one device with a password
    // of its own.
    ASSERT_EQ(writeCredentialEntries(folder() / kDeviceCredentialFileName, keyFile.key(), password,
                                     {{"Default", "admin", "*", "star-pass"}, {"198.18.1.10", "admin", kMac, "own-pass-1"}}),
              CredentialWriteStatus::written);
  }

  // Loads the key the program left in folder() and checks the stored utility password against the
  // given one. A key that fails to load gives false.
  bool passwordIs(const std::string& password) {
    ScramblingKeyFile keyFile(folder());
    return static_cast<bool>(keyFile.loadOrCreate()) && UtilityPasswordFile(folder(), keyFile.key()).matches(password);
  }

  // If the key cannot be loaded, an empty DeviceCredentials comes back, so the map comparisons
  // below fail instead of reading a missing list.
  DeviceCredentials credentialsUnder(const std::string& password) {
    ScramblingKeyFile keyFile(folder());
    DeviceCredentials credentials;
    if (keyFile.loadOrCreate()) {
      loadDeviceCredentials(folder() / kDeviceCredentialFileName, keyFile.key(), password, credentials);
    }
    return credentials;
  }

  // The program folder is a subfolder of the temporary one, so the init cases start without it
  // while the password files already exist beside it.
  std::filesystem::path folder() const { return files_.path() / "program"; }

  testing_support::TempFolder files_{"cli-password"};
};

struct InitCase {
  std::string name;
  std::string password;
  // The expected exit status; 0 also means the password file must exist afterwards.
  int status;
};

class CliPasswordInitTest : public CliPasswordTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(CliPasswordInitTest, CreatesThePasswordOnAnEmptyFolderWithTheDialogsRules) {
  const InitCase& c = GetParam();
  std::string output;
  EXPECT_EQ(run({"init", "--utility-password-file", passwordFile("pw", c.password)}, output), c.status) << output;
  const bool created = std::filesystem::exists(folder() / UtilityPasswordFile::kFileName);
  // A refused password must leave no file behind, and an accepted one must leave one.
  EXPECT_EQ(created, c.status == 0) << output;
  if (created) {
    EXPECT_TRUE(passwordIs(c.password));
  }
}

// Lengths 4 and 32 are accepted, while 3, 33 and empty exit with 1. The case names become the test
// names' suffixes.
INSTANTIATE_TEST_SUITE_P(Passwords, CliPasswordInitTest,
                         ::testing::Values(InitCase{"FourCharacters", "Pw9x", 0},
                                           InitCase{"ThirtyTwoCharacters", std::string(32, 'k'), 0},
                                           InitCase{"ThreeCharacters", "Pw9", 1},
                                           InitCase{"ThirtyThreeCharacters", std::string(33, 'k'), 1},
                                           InitCase{"Empty", "", 1}),
                         [](const ::testing::TestParamInfo<InitCase>& info) { return info.param.name; });

TEST_F(CliPasswordTest, InitIsRefusedWhenThePasswordExistsAndTouchesNothing) {
  createAsTheDesktopDoes("plant-Pw9");
  // Both files' bytes are taken beforehand to show that the refused init rewrites neither.
  const std::string keyBefore = testing_support::readFile(folder() / UtilityPasswordFile::kFileName);
  const std::string listBefore = testing_support::readFile(folder() / kDeviceCredentialFileName);

  std::string output;
  EXPECT_EQ(run({"init", "--utility-password-file", passwordFile("pw", "other-Pw9")}, output), 1);
  EXPECT_NE(output.find("the utility password exists already"), std::string::npos) << output;
  EXPECT_EQ(testing_support::readFile(folder() / UtilityPasswordFile::kFileName), keyBefore);
  EXPECT_EQ(testing_support::readFile(folder() / kDeviceCredentialFileName), listBefore);
}

TEST_F(CliPasswordTest, ChangeKeepsEveryStoredDevicePasswordReadableUnderTheNewOne) {
  createAsTheDesktopDoes("plant-Pw9");
  std::string output;
  // A wrong current password changes nothing.
  EXPECT_EQ(run({"change", "--utility-password-file", passwordFile("wrong", "wrong-Pw9"), "--new-password-file",
                 passwordFile("new", "next-Pw9")},
                output),
            1);
  // If the wrong current password had replaced the stored one, the printed output shows what the
  // program said.
  EXPECT_TRUE(passwordIs("plant-Pw9")) << output;

  ASSERT_EQ(run({"change", "--utility-password-file", passwordFile("current", "plant-Pw9"), "--new-password-file",
                 passwordFile("new", "next-Pw9")},
                output),
            0)
      << output;
  EXPECT_TRUE(passwordIs("next-Pw9"));
  // The list must open with the new password. The entry written with MAC "*" comes back under
  // kDefaultEntryMac.
  const DeviceCredentials kept = credentialsUnder("next-Pw9");
  EXPECT_EQ(kept.devicePasswords,
            (std::map<std::string, std::string>{{kDefaultEntryMac, "star-pass"}, {kMac, "own-pass-1"}}));
}

TEST_F(CliPasswordTest, CredentialsAreListedWithoutPasswordsAndEditedWithTheListsChecks) {
  createAsTheDesktopDoes("plant-Pw9");
  const std::string utility = passwordFile("utility", "plant-Pw9");
  const auto credentials = [&](std::vector<std::string> args, std::string& output) {
    args.insert(args.end(), {"--utility-password-file", utility});
    return run(args, output, "credentials");
  };
  std::string output;
  ASSERT_EQ(credentials({"list", "--format", "csv"}, output), 0) << output;
  // Rows end in CRLF, in the order they were written, with the header ip,mac,userName and no
  // password column.
  EXPECT_EQ(output, "ip,mac,userName\r\nDefault,*,admin\r\n198.18.1.10," + kMac + ",admin\r\n");

  const std::string other = "00-1C-5A-00-00-02";
  struct Refused {
    std::vector<std::string> args;
    std::string says;
  };
  // Each refused edit must exit with 1 and name its reason. Afterwards the list must still hold
  // its two entries, as checked below.
  for (const Refused& refused : std::vector<Refused>{
           {{"set", "--mac", other, "--ip", "198.18.1.11", "--device-password-file", passwordFile("short", "abc")},
            "less than four characters"},
           {{"set", "--mac", other, "--device-password-file", passwordFile("ok", "other-pass")}, "needs the device's address"},
           {{"set", "--mac", "not-a-mac", "--ip", "198.18.1.11", "--device-password-file", passwordFile("ok", "other-pass")},
            "Not a MAC address"},
           {{"delete", "--mac", other}, "no entry"}}) {
    // The subcommand is printed with the output, so a failing case can be told apart.
    EXPECT_EQ(credentials(refused.args, output), 1) << refused.args.front() << ": " << output;
    EXPECT_NE(output.find(refused.says), std::string::npos) << output;
  }
  EXPECT_EQ(credentialsUnder("plant-Pw9").devicePasswords.size(), 2u);

  ASSERT_EQ(credentials({"set", "--mac", other, "--ip", "198.18.1.11", "--device-password-file",
                         passwordFile("other", "other-pass")},
                        output),
            0)
      << output;
  // The "*" entry is accepted without --ip, although an ordinary MAC without one was refused
  // above.
  ASSERT_EQ(credentials({"set", "--mac", "*", "--device-password-file", passwordFile("star", "new-star")}, output), 0)
      << output;
  ASSERT_EQ(credentials({"delete", "--mac", kMac}, output), 0) << output;
  // Adding other, replacing the star password and deleting kMac leave exactly two entries: the
  // default one with "new-star", and other.
  EXPECT_EQ(credentialsUnder("plant-Pw9").devicePasswords,
            (std::map<std::string, std::string>{{kDefaultEntryMac, "new-star"}, {other, "other-pass"}}));
}

}  // namespace
