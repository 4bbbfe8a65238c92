// The start both programs share: the settings file and its defaults, the
// scrambling key and key.dat rules, the management start without dialogs.

#include "app/ProgramStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "access/DeviceCredentials.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "device/DeviceSettings.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

// XDG_CONFIG_HOME pointed at a folder of the test, put back afterwards.
class PrivateConfigurationHome {
 public:
  // The old value is saved only if the variable was set. This lets the destructor tell "unset"
  // from "set" and restore exactly the state it found.
  explicit PrivateConfigurationHome(const fs::path& folder) {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) saved_ = value;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~PrivateConfigurationHome() {
    if (saved_) {
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  // nullopt means XDG_CONFIG_HOME was unset before the test.
  std::optional<std::string> saved_;
};

// config_ and data_ are declared before home_. So the folder exists when home_ points
// XDG_CONFIG_HOME at it, and home_ is destroyed first, restoring the variable before the folders
// are removed.
class ProgramStartupTest : public ::testing::Test {
 protected:
  // The file goes to BRELLIC/ZIVSearch.ini under the test's configuration home, the path that
  // settingsStore() must report.
  void writeSettings(const std::string& text) {
    fs::create_directories(config_.path() / "BRELLIC");
    std::ofstream(config_.path() / "BRELLIC" / "ZIVSearch.ini") << text;
  }
  // key.dat and scramble.key as the desktop program's first run leaves them.
  ScramblingKey createUtilityPassword(const std::string& password) {
    ScramblingKeyFile keyFile(data_.path());
    EXPECT_TRUE(succeeded(keyFile.loadOrCreate()));
    EXPECT_TRUE(UtilityPasswordFile(data_.path(), keyFile.key()).write(password));
    // The key is returned so a test can encrypt credential entries that key.dat's password will
    // decode.
    return keyFile.key();
  }
  fs::path keyPath() const { return data_.path() / ScramblingKeyFile::kFileName; }

  TempFolder config_{"startup-config"};
  TempFolder data_{"startup-data"};
  PrivateConfigurationHome home_{config_.path()};
};

TEST_F(ProgramStartupTest, SettingsComeFromTheConfigurationFolderAndReachTheDeviceWork) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    int cnt, rty, conT, upgT, protocolT;
  };
  // A missing file and a section with no values both give the defaults 5, 1000, 10, 500 and 200.
  // The full case shows the mapping: cnt and rty go to settings(), while con_t, upg_t and
  // protocol_t go to the DeviceSettings passed in.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, 5, 1000, 10, 500, 200},
      {"key without values", "[ZIVSearch]\n", 5, 1000, 10, 500, 200},
      {"every value", "[ZIVSearch]\ncnt=1\nrty=150\ncon_t=2\nupg_t=60\nprotocol_t=3\n", 1, 150, 2, 60, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings folder is cleared between cases, so one case's file never reaches the next.
    fs::remove_all(config_.path() / "BRELLIC");
    if (c.file) writeSettings(*c.file);
    ProgramStartup startup(data_.path());
    EXPECT_EQ(startup.settingsStore().path(), config_.path() / "BRELLIC" / "ZIVSearch.ini");
    DeviceSettings running;
    // One loadSettings call fills both startup.settings() and the DeviceSettings passed to it.
    startup.loadSettings(running);
    EXPECT_EQ(startup.settings().retryCount, c.cnt);
    EXPECT_EQ(startup.settings().retryIntervalMs, c.rty);
    EXPECT_EQ(running.connectTimeoutSeconds, c.conT);
    EXPECT_EQ(running.upgradeTimeoutSeconds, c.upgT);
    EXPECT_EQ(running.protocolTimeoutSeconds, c.protocolT);
  }
}

// key.dat exists but scramble.key does not. prepareKey refuses with "is missing" instead of making
// a new key that could not read key.dat, managementLogin fails the same way, and no key file
// appears.
TEST_F(ProgramStartupTest, AKeyIsNeverCreatedWhileKeyDatExists) {
  createUtilityPassword("Secret7");
  fs::remove(keyPath());
  ProgramStartup startup(data_.path());
  const platform::Result prepared = startup.prepareKey();
  EXPECT_FALSE(prepared);
  EXPECT_NE(prepared.reason().find("is missing"), std::string::npos) << prepared.reason();
  DeviceCredentials credentials;
  const platform::Result login = startup.managementLogin("Secret7", credentials);
  EXPECT_FALSE(login);
  EXPECT_NE(login.reason().find("is missing"), std::string::npos) << login.reason();
  EXPECT_FALSE(fs::exists(keyPath()));

  // A key.dat that cannot be read may hold a password as well.
  fs::remove(data_.path() / UtilityPasswordFile::kFileName);
  // A folder named key.dat cannot be read as a file, yet it still blocks creating a key.
  fs::create_directories(data_.path() / UtilityPasswordFile::kFileName / "inside");
  EXPECT_FALSE(ProgramStartup(data_.path()).prepareKey());
  EXPECT_FALSE(fs::exists(keyPath()));
}

TEST_F(ProgramStartupTest, ManagementStartNeedsACreatedPasswordAndTheRightOne) {
  DeviceCredentials credentials;
  ProgramStartup startup(data_.path());
  // Before any key.dat exists, login is refused with a reason saying no utility password has been
  // created.
  const platform::Result refused = startup.managementLogin("Secret7", credentials);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.reason().find("no utility password has been created"), std::string::npos) << refused.reason();
  EXPECT_FALSE(fs::exists(keyPath()));  // nothing made on the way

  const ScramblingKey key = createUtilityPassword("Secret7");
  ASSERT_EQ(writeCredentialEntries(data_.path() / kDeviceCredentialFileName, key, "Secret7",
                                   {{"Default", "admin", "*", "star-pass"}}),
            CredentialWriteStatus::written);
  // Each wrong password (a prefix, an extra character, a changed case) gives exactly "Password is
  // incorrect." and leaves credentials empty.
  for (const char* wrong : {"Secret", "Secret77", "secret7"}) {
    const platform::Result login = startup.managementLogin(wrong, credentials);
    EXPECT_FALSE(login) << wrong;
    EXPECT_EQ(login.reason(), "Password is incorrect.");
  }
  EXPECT_TRUE(credentials.devicePasswords.empty());
  ASSERT_TRUE(succeeded(startup.managementLogin("Secret7", credentials)));
  EXPECT_EQ(credentials.devicePasswords, (std::map<std::string, std::string>{{"*", "star-pass"}}));
  // The default device password is the one stored under "*".
  EXPECT_EQ(credentials.defaultDevicePassword, "star-pass");
}

TEST_F(ProgramStartupTest, TheDefaultFolderIsCreatedAndTakesOverTheOldPlaceWithItsKey) {
  TempFolder old("startup-old");
  ScramblingKey oldKey;
  {
    ScramblingKeyFile keyFile(old.path());
    ASSERT_TRUE(succeeded(keyFile.loadOrCreate()));
    ASSERT_TRUE(UtilityPasswordFile(old.path(), keyFile.key()).write("Secret7"));
    oldKey = keyFile.key();
  }
  const fs::path folder = data_.path() / "share" / "ziv-search";

  // The arguments are the given data folder (none here), the default folder and the old place. The
  // default folder is created owner-only, and key.dat and scramble.key are moved into it and named
  // in the record.
  ProgramStartup startup(std::nullopt, folder, old.path());
  EXPECT_EQ(startup.programFolder(), folder);
  EXPECT_EQ(startup.folderError(), "");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(startup.movedFilesRecord(), "Moved key.dat, scramble.key from " + old.path().string() + " to " +
                                            folder.string() + ".");
  // The moved key is the one used, not a new one that could not read key.dat.
  ASSERT_TRUE(succeeded(startup.prepareKey()));
  // prepareKey must load the moved scramble.key, so the key equals the one that wrote key.dat.
  EXPECT_EQ(startup.key(), oldKey);
  EXPECT_TRUE(UtilityPasswordFile(folder, startup.key()).matches("Secret7"));

  EXPECT_NE(startup.firstStartNotice().find(folder.string()), std::string::npos) << startup.firstStartNotice();

  // A second startup over the same folders moves nothing and gives no first-start notice.
  const ProgramStartup second(std::nullopt, folder, old.path());
  EXPECT_EQ(second.movedFilesRecord(), "");
  EXPECT_EQ(second.firstStartNotice(), "");
}

TEST_F(ProgramStartupTest, AGivenDataFolderTakesNothingFromTheOldPlace) {
  TempFolder old("startup-old");
  std::ofstream(old.path() / "CLIST") << "columns";
  // A given data folder is used and created. Nothing is taken from the old place and the default
  // folder is never made, yet the notice still names the given folder.
  ProgramStartup startup(data_.path() / "given", data_.path() / "default", old.path());
  EXPECT_EQ(startup.programFolder(), data_.path() / "given");
  EXPECT_TRUE(fs::is_directory(data_.path() / "given"));
  EXPECT_EQ(startup.movedFilesRecord(), "");
  EXPECT_NE(startup.firstStartNotice().find((data_.path() / "given").string()), std::string::npos);
  EXPECT_TRUE(fs::exists(old.path() / "CLIST"));
  EXPECT_FALSE(fs::exists(data_.path() / "default"));
}

TEST_F(ProgramStartupTest, WithoutAnyProgramFolderNoKeyIsPrepared) {
  // With an empty default folder and no given folder, folderError names --data-dir. prepareKey
  // then returns that same text as its reason.
  ProgramStartup startup(std::nullopt, fs::path(), data_.path());
  EXPECT_NE(startup.folderError().find("--data-dir"), std::string::npos) << startup.folderError();
  const platform::Result prepared = startup.prepareKey();
  EXPECT_FALSE(prepared);
  EXPECT_EQ(prepared.reason(), startup.folderError());
}

}  // namespace
