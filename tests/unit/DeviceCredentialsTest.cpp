/*
 * These tests cover storing device passwords in an INI file of ITEM1, ITEM2 and further sections,
 * with each password scrambled under a key and the utility password. writeCredentialEntries checks
 * every entry first and then replaces the whole file, and loadDeviceCredentials reads the file
 * into a MAC-to-password map. resolveDevicePasswords copies those passwords onto the records of a
 * SearchManager table. CredentialListController drives the edit dialog on top of these functions:
 * it builds rows from the file and the found devices, checks the input, saves, and warns the user
 * through a message sink.
 */
#include "access/DeviceCredentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "access/CredentialListController.h"
#include "discovery/SearchManager.h"
#include "platform/IniDocument.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// The key is zeroed first and then filled from the start with the bytes of a fixed text, so every
// run scrambles the same way.
ScramblingKey testKey() {
  ScramblingKey key{};
  const std::string text = "q7#Lm2@Xv9!Rt4$Wz8%Kp3^Nc6&Hb1*J";
  std::copy(text.begin(), text.end(), key.begin());
  return key;
}

// These MACs use upper-case hex joined by hyphens, the form that loading and writing accept.
const std::string kMacA = "00-90-E8-00-00-01";
const std::string kMacB = "00-90-E8-00-00-02";
const std::string kMacC = "00-90-E8-00-00-03";

void writeText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

class DeviceCredentialsTest : public ::testing::Test {
 protected:
  TempFolder folder{"credentials"};
  // The credential file goes inside the fixture's temporary folder, which is new for each test.
  std::filesystem::path file = folder.path() / kDeviceCredentialFileName;
  ScramblingKey key = testKey();
};

TEST_F(DeviceCredentialsTest, WrittenListLoadsBackWithTheSameSectionsAndKeys) {
  // The first entry is the default row, with ip "Default" and mac "*". It becomes section ITEM1.
  ASSERT_EQ(writeCredentialEntries(file, key, "utility1",
                                   {{"Default", "admin", "*", "factory9"}, {"198.18.0.2", "admin", kMacA, "secretA"}}),
            CredentialWriteStatus::written);
  platform::IniDocument document;
  ASSERT_EQ(document.load(file), platform::IniDocument::LoadStatus::loaded);
  EXPECT_EQ(document.value("ITEM1", "mac"), "*");
  EXPECT_EQ(document.value("ITEM1", "ip"), "Default");
  EXPECT_EQ(document.value("ITEM2", "username"), "admin");
  EXPECT_EQ(document.value("ITEM2", "mac"), kMacA);
  const std::string pwd = document.value("ITEM2", "pwd").value_or("");
  // The stored pwd is a run of decimal digits, 21 of them for this password, and never the
  // password itself.
  EXPECT_EQ(pwd.size(), 21u);
  EXPECT_EQ(pwd.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(readFile(file).find("secretA"), std::string::npos) << "a password in clear";

  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The written file can be read and written by its owner only.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  DeviceCredentials credentials;
  loadDeviceCredentials(file, key, "utility1", credentials);
  // The "*" entry is loaded like any other MAC, and it also sets defaultDevicePassword.
  EXPECT_EQ(credentials.devicePasswords, (std::map<std::string, std::string>{{"*", "factory9"}, {kMacA, "secretA"}}));
  EXPECT_EQ(credentials.defaultDevicePassword, "factory9");

  // Under another utility password the stored bytes mean something else.
  DeviceCredentials wrong;
  // Only the case of the utility password differs. The same digits then unscramble to other text,
  // which shows that the utility password is part of the scrambling.
  loadDeviceCredentials(file, key, "Utility1", wrong);
  EXPECT_NE(wrong.devicePasswords[kMacA], "secretA");
}

TEST_F(DeviceCredentialsTest, ResolutionByEntryEmptyEntryMissingEntryAndSearchOnly) {
  SearchManager manager;
  for (const std::string& mac : {kMacA, kMacB, kMacC}) {
    // Three devices reply from the same address. Records are keyed by MAC, so the table holds
    // three of them.
    manager.replyIntake(device_replies::reply(mac, "198.18.0.9"), device_replies::header(1, 1), 0);
  }
  DeviceCredentials credentials;
  credentials.devicePasswords = {{"*", "star-pass"}, {kMacA, "own-pass"}, {kMacB, ""}};
  credentials.defaultDevicePassword = "star-pass";

  // The table is reached under the manager's lock, so resolution runs between lock and unlock.
  manager.lock();
  resolveDevicePasswords(manager.table(DeviceTableId::main), credentials, /*searchOnly=*/false);
  manager.unlock();
  EXPECT_EQ(manager.find(kMacA, DeviceTableId::main)->password, "own-pass");
  // An entry with an empty password counts as no entry, and the "*" password is used instead.
  EXPECT_EQ(manager.find(kMacB, DeviceTableId::main)->password, "star-pass") << "empty entry";
  EXPECT_EQ(manager.find(kMacC, DeviceTableId::main)->password, "star-pass") << "no entry";

  manager.lock();
  // In search-only mode no password is given to any record, not even a device's own one.
  resolveDevicePasswords(manager.table(DeviceTableId::main), credentials, /*searchOnly=*/true);
  manager.unlock();
  for (const std::string& mac : {kMacA, kMacB, kMacC}) EXPECT_EQ(manager.find(mac, DeviceTableId::main)->password, "") << mac;
}

TEST_F(DeviceCredentialsTest, LaterSectionWithTheSameMacWinsAndLoadingStopsAtTheFirstSectionWithoutMac) {
  const auto pwd = [&](const std::string& password) { return *scrambleDevicePassword(key, "utility1", password); };
  // ITEM2 repeats ITEM1's MAC. ITEM3 has no mac key, so ITEM4 after it is never read.
  writeText(file, "[ITEM1]\nip=198.18.0.2\nusername=admin\nmac=" + kMacA + "\npwd=" + pwd("first111") +
                      "\n[ITEM2]\nip=198.18.0.2\nusername=admin\nmac=" + kMacA + "\npwd=" + pwd("second22") +
                      "\n[ITEM3]\nip=198.18.0.3\nusername=admin\npwd=" + pwd("nomac333") +
                      "\n[ITEM4]\nip=198.18.0.4\nusername=admin\nmac=" + kMacB + "\npwd=" + pwd("after444") + "\n");
  DeviceCredentials credentials;
  // A leftover entry is placed first. The result below shows that loading replaces the whole map
  // and does not merge into it.
  credentials.devicePasswords["stale"] = "x";
  loadDeviceCredentials(file, key, "utility1", credentials);
  EXPECT_EQ(credentials.devicePasswords, (std::map<std::string, std::string>{{kMacA, "second22"}}));
  // No section has the "*" MAC, so the default password falls back to
  // defaultDevicePasswordSetting.
  EXPECT_EQ(credentials.defaultDevicePassword, defaultDevicePasswordSetting);

  DeviceCredentials fromNothing;
  // A missing file loads as an empty list and is not an error.
  loadDeviceCredentials(folder.path() / "absent.dat", key, "utility1", fromNothing);
  EXPECT_TRUE(fromNothing.devicePasswords.empty());
}

TEST_F(DeviceCredentialsTest, MalformedStoredEntriesAreSkipped) {
  const std::string good = *scrambleDevicePassword(key, "utility1", "goodpass");
  // Unlike a missing mac key, a malformed entry is skipped and loading goes on to the sections
  // after it.
  writeText(file, "[ITEM1]\nmac=00-90-e8-00-00-01\nusername=admin\npwd=" + good +  // lower-case MAC
                      "\n[ITEM2]\nmac=" + kMacA + "\nusername=admin\npwd=12a456789012" +  // not digits
                      "\n[ITEM3]\nmac=" + kMacB + "\nusername=admin\npwd=" + std::string(99, '1') +  // 33 bytes
                      "\n[ITEM4]\nmac=" + kMacC + "\nusername=admin\npwd=" + good + "\n");
  DeviceCredentials credentials;
  loadDeviceCredentials(file, key, "utility1", credentials);
  // Only ITEM4 passes every check: an upper-case MAC, digits only, and a length the scrambling
  // accepts.
  EXPECT_EQ(credentials.devicePasswords, (std::map<std::string, std::string>{{kMacC, "goodpass"}}));
}

TEST_F(DeviceCredentialsTest, TextThatCouldBreakTheFileIsRejectedAndNothingIsWritten) {
  ASSERT_EQ(writeCredentialEntries(file, key, "utility1", {{"Default", "admin", "*", "keepme1"}}),
            CredentialWriteStatus::written);
  const std::string original = readFile(file);
  // Each entry breaks one rule: a line break inside a field, lower case or colons in the MAC, a
  // short MAC, an octet above 255, three or five dotted parts, or a password longer than 32
  // characters.
  const std::vector<DeviceCredentialEntry> bad = {
      {"198.18.0.2", "admin", "00-90-E8-00-00-01\n[ITEM9]", "password"},
      {"198.18.0.2", "admin", "00-90-e8-00-00-01", "password"},
      {"198.18.0.2", "admin", "00:90:E8:00:00:01", "password"},
      {"198.18.0.2", "admin", "00-90-E8-00-00-0", "password"},
      {"198.18.0.2\nmac=*", "admin", kMacA, "password"},
      {"198.18.0.256", "admin", kMacA, "password"},
      {"198.18.0", "admin", kMacA, "password"},
      {"198.18.0.2.", "admin", kMacA, "password"},
      {"198.18.0.2", "admin", kMacA, std::string(33, 'p')},
  };
  for (const DeviceCredentialEntry& entry : bad) {
    // One bad entry rejects the whole list, including the valid default row before it, and the old
    // file is left byte for byte as it was.
    EXPECT_EQ(writeCredentialEntries(file, key, "utility1", {{"Default", "admin", "*", "newpass1"}, entry}),
              CredentialWriteStatus::rejected)
        << entry.ip << " / " << entry.mac;
    EXPECT_EQ(readFile(file), original);
  }
}

TEST_F(DeviceCredentialsTest, AFileThatCannotBeReplacedKeepsItsOldContentAndLeavesNoTemporaryFile) {
  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::create_directories(file / "inside");
  EXPECT_EQ(writeCredentialEntries(file, key, "utility1", {{"Default", "admin", "*", "newpass1"}}),
            CredentialWriteStatus::replaceFailed);
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder.path())) ++count;
  // The folder holds only the file's path, now a directory. No temporary file is left beside it
  // after the failed replace.
  EXPECT_EQ(count, 1u);
}

class CredentialListControllerTest : public DeviceCredentialsTest {
 protected:
  void SetUp() override {
    // MAC B replies before MAC A. The device items below still list A first.
    manager.replyIntake(device_replies::reply(kMacB, "198.18.0.2"), device_replies::header(2, 1), 0);
    manager.replyIntake(device_replies::reply(kMacA, "198.18.0.1"), device_replies::header(1, 1), 0);
  }
  CredentialListController controller() {
    // Each call builds a new controller over the same manager, credentials, file and message sink.
    // This lets a second controller show what the first one saved.
    return CredentialListController(manager, credentials, file, key, "utility1", messages);
  }

  SearchManager manager;
  DeviceCredentials credentials;
  testing_support::RecordingMessageSink messages{true};
};

TEST_F(CredentialListControllerTest, WithoutAFileTheDefaultRowIsSavedAsSectionOneAndTheListReloaded) {
  CredentialListController list = controller();
  list.create();
  list.show();
  ASSERT_EQ(list.rows().size(), 1u);
  // With no file, the only row is the default one: "Default", "*" and the built-in default
  // password.
  EXPECT_EQ(list.rows()[0].lastIp, "Default");
  EXPECT_EQ(list.rows()[0].mac, "*");
  EXPECT_EQ(list.rows()[0].password, defaultDevicePasswordSetting);
  EXPECT_EQ(list.deviceItems(), (std::vector<std::string>{"198.18.0.1 - " + kMacA, "198.18.0.2 - " + kMacB}));

  // Index 1 of the device items is MAC B. Adding it a second time is refused with a warning.
  EXPECT_TRUE(list.addDevice(1));
  EXPECT_FALSE(list.addDevice(1));
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Device exists in list."});
  // Row 0, the default row, cannot be deleted.
  EXPECT_FALSE(list.deleteRow(0));
  list.setPassword(1, "device-b");

  manager.lastGoodPasswords.store(kMacB, "older");
  EXPECT_TRUE(list.save());
  EXPECT_EQ(messages.informations, std::vector<std::string>{"Save OK."});
  // A successful save empties manager.lastGoodPasswords. The failed save further down leaves that
  // store as it was.
  EXPECT_EQ(manager.lastGoodPasswords.size(), 0u);
  EXPECT_EQ(credentials.devicePasswords,
            (std::map<std::string, std::string>{{"*", defaultDevicePasswordSetting}, {kMacB, "device-b"}}));
  EXPECT_EQ(readCredentialSections(file).at(0).mac, "*");

  CredentialListController again = controller();
  again.create();
  again.show();
  ASSERT_EQ(again.rows().size(), 2u);
  // The second controller reads the rows back from the file, so the password and the last IP come
  // from what was saved.
  EXPECT_EQ(again.rows()[1].password, "device-b");
  EXPECT_EQ(again.rows()[1].lastIp, "198.18.0.2");
}

TEST_F(CredentialListControllerTest, PasswordLengthChecksKeepTheDialogOpenAndWriteNothing) {
  struct Case {
    std::string password;
    std::string message;
  };
  // Passwords of 0 or 3 characters get the short-password warning. A 33-character password gets
  // the too-long warning, which gives the allowed range of 4 to 32 characters.
  for (const Case& check : {Case{"abc", "Password cannot be empty or less than four characters."},
                            Case{"", "Password cannot be empty or less than four characters."},
                            Case{std::string(33, 'x'), "Password is too long. (4 ~ 32 characters)."}}) {
    messages.warnings.clear();
    CredentialListController list = controller();
    list.create();
    list.show();
    list.addDevice(0);
    list.setPassword(1, check.password);
    // A length check fails before any writing starts, so no file appears.
    EXPECT_FALSE(list.save());
    EXPECT_EQ(messages.warnings, std::vector<std::string>{check.message});
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST_F(CredentialListControllerTest, AFileThatCannotBeReplacedGivesSaveFail) {
  std::filesystem::create_directories(file / "inside");
  CredentialListController list = controller();
  list.create();
  list.show();
  manager.lastGoodPasswords.store(kMacB, "older");
  EXPECT_FALSE(list.save());
  // A failed replace is shown as "Save Fail." and save returns false.
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Save Fail."});
  EXPECT_EQ(manager.lastGoodPasswords.size(), 1u);
}

}  // namespace
