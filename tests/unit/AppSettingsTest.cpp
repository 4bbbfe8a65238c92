/*
 * Tests AppSettings loading from SettingsStore, and the store itself. load() reports whether the
 * ZIVSearch section could be opened. It keeps the current value for any entry that is missing or
 * does not read as a whole number, and clamps some entries to ranges or whole-list parses.
 * readSearchOnStart reads one flag without creating anything, and apply() copies the three
 * timeouts into DeviceSettings. The store tests cover the default path taken from the environment,
 * opening for writing, and save() replacing the file whole with mode 0600 while keeping other
 * sections. They also cover reporting when the folder cannot be created.
 */
#include "app/AppSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceSettings.h"
#include "platform/SettingsStore.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// Parent folders are created first. Binary mode keeps "\n" exact, so the store sees exactly the
// text given.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The five ints are the values expected after load, with cnt, rty, con_t, upg_t and protocol_t in
// that order.
struct LoadCase {
  const char* name;
  const char* fileText;  // nullptr: no file at all
  bool opened;
  int cnt, rty, conT, upgT, protocolT;
};

class SettingsLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoadTest, TakesStoredValuesOverTheCurrentOnes) {
  const LoadCase& expected = GetParam();
  TempFolder folder("settings-load");
  const fs::path file = folder.path() / "BRELLIC" / "ZIVSearch.ini";
  if (expected.fileText != nullptr) writeText(file, expected.fileText);

  platform::SettingsStore store(file);
  // A fresh AppSettings starts at 5, 1000, 10, 500 and 200, so those numbers show that an entry
  // was not taken.
  AppSettings settings;
  EXPECT_EQ(settings.load(store), expected.opened);
  EXPECT_EQ(settings.retryCount, expected.cnt);
  EXPECT_EQ(settings.retryIntervalMs, expected.rty);
  EXPECT_EQ(settings.connectionTimeoutSeconds, expected.conT);
  EXPECT_EQ(settings.upgradeTimeoutSeconds, expected.upgT);
  EXPECT_EQ(settings.protocolTimeoutSeconds, expected.protocolT);
}

INSTANTIATE_TEST_SUITE_P(
    KeyAndValueCases, SettingsLoadTest,
    ::testing::Values(
        // The key cannot be opened: everything stays, "protocol_t" included
        // (200 from the start, as when only the value is missing).
        LoadCase{"NoFile", nullptr, false, 5, 1000, 10, 500, 200},
        LoadCase{"FileWithoutTheSection", "[Other]\ncnt = 9\n", false, 5, 1000, 10, 500, 200},
        // The key exists without "protocol_t": 200.
        LoadCase{"EmptySection", "[ZIVSearch]\n", true, 5, 1000, 10, 500, 200},
        LoadCase{"SomeValues", "[ZIVSearch]\ncnt = 3\nupg_t = 60\n", true, 3, 1000, 10, 60, 200},
        LoadCase{"AllValues",
                 "[ZIVSearch]\ncnt = 7\nrty = 250\ncon_t = 4\nupg_t = 90\nprotocol_t = 12\nsearch_start = true\n",
                 true, 7, 250, 4, 90, 12},
        LoadCase{"NegativeValues", "[ZIVSearch]\ncnt = -2\nprotocol_t = -1\n", true, -2, 1000, 10, 500, -1},
        // A value that is not a whole number counts as absent.
        LoadCase{"UnreadableValues", "[ZIVSearch]\ncnt = abc\nrty = 12x\nprotocol_t =\n", true, 5, 1000, 10, 500,
                 200}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The watch interval and the web exchange deadline: seconds from one to an
// hour, the default otherwise.
TEST(SettingsLoad, SecondsValuesAreTakenOnlyFromOneSecondToAnHour) {
  TempFolder folder("settings-watch");
  const fs::path file = folder.path() / "ZIVSearch.ini";
  struct Setting {
    const char* name;
    // A pointer to the member lets one loop check both settings against the same range rule.
    int AppSettings::*value;
    int fallback;
  };
  for (const Setting& setting : {Setting{"watch_interval", &AppSettings::watchIntervalSeconds, 10},
                                 Setting{"web_deadline", &AppSettings::webDeadlineSeconds, 60}}) {
    for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{{"30", 30},
                                                                                 {"1", 1},
                                                                                 {"3600", 3600},
                                                                                 {"0", setting.fallback},
                                                                                 {"3601", setting.fallback},
                                                                                 {"-5", setting.fallback},
                                                                                 {"soon", setting.fallback}}) {
      // The same file is rewritten, and a new store and AppSettings are built for each text, so no
      // value carries over from the previous case.
      writeText(file, "[ZIVSearch]\n" + std::string(setting.name) + " = " + text + "\n");
      platform::SettingsStore store(file);
      AppSettings settings;
      ASSERT_TRUE(settings.load(store));
      EXPECT_EQ(settings.*setting.value, expected) << setting.name << " = " << text;
    }
  }
}

// Host entries stay on unless the value says "off"; an allow list that does
// not read whole is no list: a typo must not open more than was meant.
TEST(SettingsLoad, HostEntryValuesAreTakenOnlyWhenTheyReadWhole) {
  TempFolder folder("settings-host-entries");
  const fs::path file = folder.path() / "ZIVSearch.ini";
  struct Case {
    std::string text;
    bool enabled;
    std::vector<std::string> allowed;
  };
  // Only the exact value "off" turns host entries off, so "no" leaves them on. A bare address in
  // the allow list is listed as /32. A prefix over 32, or a network written with host bits set,
  // empties the whole list rather than dropping one entry.
  for (const Case& c : std::vector<Case>{
           {"", true, {}},
           {"host_entries = off\n", false, {}},
           {"host_entries = on\n", true, {}},
           {"host_entries = no\n", true, {}},
           {"host_entry_allow = 8.8.8.0/24, 1.1.1.1\n", true, {"8.8.8.0/24", "1.1.1.1/32"}},
           {"host_entry_allow = 8.8.8.0/24, 8.8.4.4/33\n", true, {}},
           {"host_entry_allow = 8.8.8.1/24\n", true, {}},
       }) {
    writeText(file, "[ZIVSearch]\n" + c.text);
    platform::SettingsStore store(file);
    AppSettings settings;
    ASSERT_TRUE(settings.load(store));
    EXPECT_EQ(settings.hostEntries, c.enabled) << c.text;
    std::vector<std::string> allowed;
    for (const platform::Ipv4Network& network : settings.hostEntryAllow) {
      allowed.push_back(platform::formatIpv4Network(network));
    }
    EXPECT_EQ(allowed, c.allowed) << c.text;
  }
}

TEST(SettingsLoad, SearchOnStartIsFalseWhenTheKeyOrTheValueIsMissing) {
  TempFolder folder("settings-search-start");
  const fs::path file = folder.path() / "ZIVSearch.ini";
  platform::SettingsStore store(file);
  // The file does not exist yet, so the flag reads false and the check after it shows the read did
  // not create the file.
  EXPECT_FALSE(AppSettings::readSearchOnStart(store));
  EXPECT_FALSE(fs::exists(file)) << "reading must not create the key";

  writeText(file, "[ZIVSearch]\ncnt = 3\n");
  EXPECT_FALSE(AppSettings::readSearchOnStart(store));
  writeText(file, "[ZIVSearch]\nsearch_start = true\n");
  EXPECT_TRUE(AppSettings::readSearchOnStart(store));
  writeText(file, "[ZIVSearch]\nsearch_start = false\n");
  EXPECT_FALSE(AppSettings::readSearchOnStart(store));
}

TEST(SettingsLoad, ApplyHandsTheTimeoutsToTheDeviceWork) {
  AppSettings settings;
  settings.connectionTimeoutSeconds = 3;
  settings.protocolTimeoutSeconds = 7;
  settings.upgradeTimeoutSeconds = 42;
  DeviceSettings running;
  // The connection timeout lands in connectTimeoutSeconds, a name that differs from the one in
  // AppSettings.
  settings.apply(running);
  EXPECT_EQ(running.connectTimeoutSeconds, 3);
  EXPECT_EQ(running.protocolTimeoutSeconds, 7);
  EXPECT_EQ(running.upgradeTimeoutSeconds, 42);
}

TEST(SettingsStore, DefaultPathFollowsTheConfigurationFolder) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // The values are copied, because setenv may invalidate the pointers getenv returned. EXPECT
  // failures do not stop the test, so the restore at its end always runs.
  const std::string configText = savedConfig ? savedConfig : "";
  const std::string homeText = savedHome ? savedHome : "";

  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(platform::SettingsStore::defaultPath(), fs::path("/x/config/BRELLIC/ZIVSearch.ini"));
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/x/home", 1);
  EXPECT_EQ(platform::SettingsStore::defaultPath(), fs::path("/x/home/.config/BRELLIC/ZIVSearch.ini"));

  if (savedConfig) setenv("XDG_CONFIG_HOME", configText.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (savedHome) setenv("HOME", homeText.c_str(), 1); else unsetenv("HOME");
}

TEST(SettingsStore, OpenForWritingCreatesTheKeyAndSaveRoundTrips) {
  TempFolder folder("settings-save");
  const fs::path file = folder.path() / "BRELLIC" / "ZIVSearch.ini";
  platform::SettingsStore store(file);
  // Before openForWriting neither the file nor its folder exists.
  EXPECT_FALSE(store.keyExists());

  ASSERT_TRUE(succeeded(store.openForWriting()));
  EXPECT_TRUE(store.keyExists()) << "opening for writing creates the key at once";
  EXPECT_TRUE(store.writeInteger("cnt", -4));
  EXPECT_TRUE(store.writeBool("search_start", true));
  ASSERT_TRUE(succeeded(store.save()));
  store.close();

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The saved file is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Nothing but the settings file is left in the folder (no temporary file).
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);

  platform::SettingsStore reader(file);
  ASSERT_TRUE(reader.openForReading());
  EXPECT_EQ(reader.readInteger("cnt"), -4);
  EXPECT_EQ(reader.readBool("search_start"), true);
  EXPECT_FALSE(reader.valueExists("rty"));
  // The reader confirms the round trip: the negative integer and the flag come back, and an entry
  // never written does not exist.
  EXPECT_FALSE(reader.writeInteger("rty", 1)) << "a key opened for reading takes no values";
}

TEST(SettingsStore, SaveReplacesTheFileWholeAndKeepsOtherContent) {
  TempFolder folder("settings-replace");
  const fs::path file = folder.path() / "ZIVSearch.ini";
  writeText(file, "[Other]\nkeep = me\n[ZIVSearch]\ncnt = 1\n");
  // A second name for the old file: writing in place would change it too.
  const fs::path oldFile = folder.path() / "old.ini";
  // With the hard link in place, rewriting in place would change the old content too. Because the
  // old content survives, save() must write a new file and put it in the original's place.
  fs::create_hard_link(file, oldFile);

  platform::SettingsStore store(file);
  ASSERT_TRUE(store.openForWriting());
  store.writeInteger("cnt", 2);
  ASSERT_TRUE(store.save());

  EXPECT_EQ(readFile(oldFile), "[Other]\nkeep = me\n[ZIVSearch]\ncnt = 1\n");
  const std::string saved = readFile(file);
  EXPECT_NE(saved.find("keep = me"), std::string::npos) << saved;
  EXPECT_NE(saved.find("cnt = 2"), std::string::npos) << saved;
}

TEST(SettingsStore, AKeyThatCannotBeCreatedIsReportedAndNothingIsOpen) {
  TempFolder folder("settings-blocked");
  // A file where the folder should be: no one, root included, can create it.
  writeText(folder.path() / "BRELLIC", "not a folder");
  platform::SettingsStore store(folder.path() / "BRELLIC" / "ZIVSearch.ini");
  // The Result converts to false and carries a reason text. After the failure nothing is open, so
  // later writes and save() fail too.
  const platform::Result opened = store.openForWriting();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(opened.reason().empty());
  EXPECT_FALSE(store.isOpen());
  EXPECT_FALSE(store.writeInteger("cnt", 1));
  EXPECT_FALSE(store.save());
}

}  // namespace
