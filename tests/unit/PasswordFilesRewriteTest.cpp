/*
 * These tests cover rewritePasswordFiles, which re-encodes key.dat and the credential list
 * (custom.dat) under a new utility password. SetUp writes key.dat under "Secret7" and two
 * credential entries with the same scrambling key. passwordsUnder decodes the list under a given
 * password, so each test can compare the result with kStored. The cases are a full rewrite, a list
 * whose replacement fails and must leave both old files decodable, and a missing list that must
 * stay missing.
 */
#include "access/PasswordFilesRewrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "access/DeviceCredentials.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

const std::string kMac = "00-90-E8-00-00-01";
// This is the map loadDeviceCredentials must yield for the two entries written in SetUp: device
// password keyed by MAC, with "*" for the default entry.
const std::map<std::string, std::string> kStored = {{"*", "star-pass"}, {kMac, "own-pass"}};

class PasswordFilesRewriteTest : public ::testing::Test {
 protected:
  // The key from loadOrCreate both builds the password file and encrypts the entries, so the two
  // files share one key. The ASSERTs stop SetUp early if either file cannot be written.
  void SetUp() override {
    ScramblingKeyFile keyFile(folder.path());
    ASSERT_TRUE(succeeded(keyFile.loadOrCreate()));
    passwordFile = std::make_unique<UtilityPasswordFile>(folder.path(), keyFile.key());
    ASSERT_TRUE(passwordFile->write("Secret7"));
    ASSERT_EQ(writeCredentialEntries(list, keyFile.key(), "Secret7",
                                     {{"Default", "admin", "*", "star-pass"}, {"198.18.0.2", "admin", kMac, "own-pass"}}),
              CredentialWriteStatus::written);
  }

  // Decodes the list with the password file's key under the given utility password. It returns
  // only the MAC-to-password map.
  std::map<std::string, std::string> passwordsUnder(const std::string& utilityPassword) const {
    DeviceCredentials credentials;
    loadDeviceCredentials(list, passwordFile->key(), utilityPassword, credentials);
    return credentials.devicePasswords;
  }

  TempFolder folder{"password-files"};
  fs::path list = folder.path() / kDeviceCredentialFileName;
  std::unique_ptr<UtilityPasswordFile> passwordFile;
};

TEST_F(PasswordFilesRewriteTest, BothFilesTakeTheNewPasswordAndEveryEntryIsKept) {
  // This snapshot lets each section be compared before and after the rewrite.
  const std::vector<StoredCredentialSection> before = readCredentialSections(list);
  const platform::ResultOf<EntriesNotKept> rewrite = rewritePasswordFiles(*passwordFile, list, "Secret7", "NewOne88");
  ASSERT_TRUE(rewrite) << rewrite.reason();
  EXPECT_TRUE(rewrite.value().empty());
  EXPECT_TRUE(passwordFile->matches("NewOne88"));
  EXPECT_EQ(passwordsUnder("NewOne88"), kStored);

  const std::vector<StoredCredentialSection> after = readCredentialSections(list);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].mac, before[i].mac);
    EXPECT_EQ(after[i].ip, before[i].ip);
    // mac and ip stay the same while each pwd changes. So every section was re-encrypted under the
    // new password, not copied over.
    EXPECT_NE(after[i].pwd, before[i].pwd) << "section " << i + 1;
  }
}

TEST_F(PasswordFilesRewriteTest, WhenTheListCannotBeReplacedBothOldFilesStandAndStillDecode) {
  const std::string oldKey = readFile(passwordFile->path());
  const std::string oldList = readFile(list);
  // key.dat goes in place first; custom.dat then cannot be.
  const platform::RenameStep failForList = [this](const fs::path& from, const fs::path& to) {
    if (to == list) {
      errno = ENOSPC;
      return -1;
    }
    return std::rename(from.c_str(), to.c_str());
  };
  const platform::ResultOf<EntriesNotKept> rewrite = rewritePasswordFiles(*passwordFile, list, "Secret7", "NewOne88", failForList);
  ASSERT_FALSE(rewrite);
  EXPECT_NE(rewrite.reason().find("cannot replace " + list.string()), std::string::npos) << rewrite.reason();
  // Both files equal their old bytes even though key.dat's rename had succeeded. So the finished
  // step is undone when the later one fails, and the old password still decodes the entries.
  EXPECT_EQ(readFile(passwordFile->path()), oldKey);
  EXPECT_EQ(readFile(list), oldList);
  EXPECT_TRUE(passwordFile->matches("Secret7"));
  EXPECT_EQ(passwordsUnder("Secret7"), kStored);
}

TEST_F(PasswordFilesRewriteTest, WithoutAListOnlyKeyDatIsWritten) {
  // With the list gone, the rewrite still succeeds. It must not create a list.
  fs::remove(list);
  const platform::ResultOf<EntriesNotKept> rewrite = rewritePasswordFiles(*passwordFile, list, "Secret7", "NewOne88");
  ASSERT_TRUE(rewrite) << rewrite.reason();
  EXPECT_TRUE(passwordFile->matches("NewOne88"));
  EXPECT_FALSE(fs::exists(list));
}

}  // namespace
