/*
 * Drives the creation, login and change controllers of the utility password over real files in a
 * temporary folder. The fixture first creates a scrambling key, then builds the
 * UtilityPasswordFile on it, so each test can store a password and check it with matches().
 * Controllers report through a RecordingMessageSink, which keeps warnings, informations and
 * questions apart and answers each question with the flag it was built with. The change tests also
 * write a device credential list under the old password and read it back under the new one, to
 * show both files move together and the reload hook only sees the finished result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "access/DeviceCredentials.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordChangeController.h"
#include "access/UtilityPasswordCreationController.h"
#include "access/UtilityPasswordFile.h"
#include "access/UtilityPasswordLoginController.h"
#include "common/StringTable.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::RecordingMessageSink;
using testing_support::TempFolder;

namespace {

// These two sit on either side of the 32-character limit: k32 is accepted and k33 draws
// passwordTooLong.
const std::string k32(32, 'p');
const std::string k33(33, 'p');
const std::string kMac = "00-90-E8-00-00-01";
// The expected map from MAC address, or "*", to device password after a credential list is
// rewritten under a new password.
const std::map<std::string, std::string> kStoredPasswords = {{"*", "star-pass"}, {kMac, "own-pass"}};

class UtilityPasswordControllersTest : public ::testing::Test {
 protected:
  // The key must exist before the password file, which is built from keyFile.key(). EXPECT is used
  // rather than ASSERT because a constructor cannot return early.
  UtilityPasswordControllersTest() {
    ScramblingKeyFile keyFile(folder_.path());
    EXPECT_TRUE(keyFile.loadOrCreate());
    file_ = std::make_unique<UtilityPasswordFile>(folder_.path(), keyFile.key());
  }

  // The device passwords of the credential list `file` read under `utilityPassword`.
  std::map<std::string, std::string> passwordsIn(const std::filesystem::path& file, const std::string& utilityPassword) {
    // Only devicePasswords is returned, so tests compare the MAC-to-password mapping and ignore
    // the addresses and user names.
    DeviceCredentials credentials;
    loadDeviceCredentials(file, file_->key(), utilityPassword, credentials);
    return credentials.devicePasswords;
  }

  // Members are initialised in declaration order, so folder_ exists before the constructor body
  // uses its path, and it outlives file_.
  TempFolder folder_{"utility-password"};
  std::unique_ptr<UtilityPasswordFile> file_;
  RecordingMessageSink sink_;
};

// Creation refuses fewer than four characters ("" and "abc" fail, "abcd" passes), more than 32,
// and a confirmation that differs or is empty. Each refusal gives exactly one warning and puts the
// focus back on the password field.
TEST_F(UtilityPasswordControllersTest, CreationChecks) {
  using Field = UtilityPasswordCreationController::Field;
  struct Case {
    std::string password, confirmation;
    int message;  // 0: accepted
  };
  const std::vector<Case> cases = {
      {"", "", StringId::passwordTooShort},       {"abc", "abc", StringId::passwordTooShort},
      {k33, k33, StringId::passwordTooLong},      {"abcd", "abce", StringId::confirmPassword},
      {"abcd", "", StringId::confirmPassword},    {"abcd", "abcd", 0},
      {k32, k32, 0},
  };
  // A fresh sink and controller per case keeps each case's warnings apart. The password file is
  // shared, so accepted cases overwrite one another, and each one is checked straight after its
  // write.
  for (const Case& c : cases) {
    RecordingMessageSink sink;
    UtilityPasswordCreationController controller(*file_, sink);
    // The trace is set after confirm, so it only labels the checks that follow.
    const bool closes = controller.confirm(c.password, c.confirmation);
    SCOPED_TRACE(c.password + "/" + c.confirmation);
    if (c.message == 0) {
      EXPECT_TRUE(closes);
      EXPECT_TRUE(sink.all.empty());
      EXPECT_TRUE(file_->matches(c.password));
    } else {
      EXPECT_FALSE(closes);
      EXPECT_EQ(sink.warnings, std::vector<std::string>{stringResource(c.message)});
      EXPECT_EQ(controller.focus(), Field::password);
    }
  }
}

// A directory under the password file's path stops the write. confirm still returns true, so the
// dialog closes, but it leaves a single warning made of a fixed prefix and writeError(), and that
// warning contains the file's path.
TEST_F(UtilityPasswordControllersTest, CreationThatCannotStoreThePasswordSaysWhy) {
  std::filesystem::create_directories(file_->path() / "inside");  // a folder where key.dat belongs
  UtilityPasswordCreationController controller(*file_, sink_);
  EXPECT_TRUE(controller.confirm("Secret7", "Secret7"));
  ASSERT_EQ(sink_.warnings.size(), 1u);
  EXPECT_EQ(sink_.warnings[0], "The password cannot be stored: " + controller.writeError());
  EXPECT_NE(sink_.warnings[0].find(file_->path().string()), std::string::npos) << sink_.warnings[0];
}

TEST_F(UtilityPasswordControllersTest, CreationCancelAsksAndFollowsTheAnswer) {
  RecordingMessageSink yes(true);
  // confirmCancel asks its one question and returns whatever the sink answers.
  EXPECT_TRUE(UtilityPasswordCreationController(*file_, yes).confirmCancel());
  EXPECT_EQ(yes.questions, std::vector<std::string>{"Cancel password settings?"});
  RecordingMessageSink no(false);
  EXPECT_FALSE(UtilityPasswordCreationController(*file_, no).confirmCancel());
}

// Login checks the length first (fewer than four or more than 32 characters), then an exact,
// case-sensitive match. A refusal leaves the focus on the password field and utilityPassword()
// empty.
TEST_F(UtilityPasswordControllersTest, LoginChecks) {
  ASSERT_TRUE(file_->write("Secret7"));
  struct Case {
    std::string typed;
    int message;  // 0: accepted
  };
  const std::vector<Case> cases = {
      {"", StringId::passwordTooShort},       {"Sec", StringId::passwordTooShort},
      {k33, StringId::passwordTooLong},       {"Secret", StringId::passwordIncorrect},
      {"Secret77", StringId::passwordIncorrect}, {"secret7", StringId::passwordIncorrect},
      {"Secret7", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    RecordingMessageSink sink;
    UtilityPasswordLoginController login(*file_, sink);
    // The controller starts in search-only mode with the password edit disabled;
    // chooseManagement() enables it so the typed text is checked.
    login.chooseManagement();
    EXPECT_TRUE(login.passwordEditEnabled());
    const bool closes = login.confirm(c.typed);
    if (c.message == 0) {
      EXPECT_TRUE(closes);
      EXPECT_FALSE(login.searchOnly());
      EXPECT_EQ(login.utilityPassword(), "Secret7");
      EXPECT_TRUE(sink.all.empty());
    } else {
      EXPECT_FALSE(closes);
      EXPECT_EQ(sink.warnings, std::vector<std::string>{stringResource(c.message)});
      EXPECT_TRUE(login.passwordFocused());
      EXPECT_EQ(login.utilityPassword(), "");
    }
  }
}

// In search-only mode confirm accepts any text without a message and hands back no utility
// password.
TEST_F(UtilityPasswordControllersTest, SearchOnlyLoginIgnoresThePasswordEdit) {
  ASSERT_TRUE(file_->write("Secret7"));
  UtilityPasswordLoginController login(*file_, sink_);
  EXPECT_FALSE(login.passwordEditEnabled());  // "Search ZIV only" is the start choice
  EXPECT_TRUE(login.confirm("anything at all"));
  EXPECT_TRUE(login.searchOnly());
  EXPECT_EQ(login.utilityPassword(), "");
  EXPECT_TRUE(sink_.all.empty());
}

// The cases fix the order of checks: empty fields first (current, then new, then confirmation),
// then the length of the new password and then of the confirmation, then the current password, and
// only then whether the two new ones agree. The last case pairs a wrong current password with a
// mismatch to show the current password is checked first. The length rule is not applied to the
// current password: "Secret" is rejected as incorrect, not as too short.
TEST_F(UtilityPasswordControllersTest, ChangeChecksInTheirOrder) {
  using Field = UtilityPasswordChangeController::Field;
  struct Case {
    std::string current, newPassword, confirmation;
    int message;
    Field focus;
  };
  const std::vector<Case> cases = {
      {"", "", "", StringId::passwordEmpty, Field::current},
      {"Secret7", "", "", StringId::passwordEmpty, Field::newPassword},
      {"Secret7", "abcd", "", StringId::passwordEmpty, Field::confirmation},
      {"Secret7", "abc", "abc", StringId::passwordTooShort, Field::newPassword},
      {"Secret7", "abcd", "abc", StringId::passwordTooShort, Field::confirmation},
      {"Wrong77", "abcd", "abcd", StringId::currentPasswordIncorrect, Field::current},
      {"Secret", "abcd", "abcd", StringId::currentPasswordIncorrect, Field::current},
      {"Secret7", "abcd", "abce", StringId::newPasswordsInconsistent, Field::newPassword},
      {"Wrong77", "abcd", "abce", StringId::currentPasswordIncorrect, Field::current},  // current first
  };
  ASSERT_TRUE(file_->write("Secret7"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current + "/" + c.newPassword + "/" + c.confirmation);
    RecordingMessageSink sink;
    // running stands for the password in use and is passed by reference. Every refusal must leave
    // it, the key file and the hook untouched.
    std::string running = "Secret7";
    int hookCalls = 0;
    UtilityPasswordChangeController change(*file_, running, sink, [&](auto&) { ++hookCalls; });
    EXPECT_FALSE(change.confirm(c.current, c.newPassword, c.confirmation));
    EXPECT_EQ(sink.warnings, std::vector<std::string>{stringResource(c.message)});
    EXPECT_EQ(change.focus(), c.focus);
    EXPECT_EQ(running, "Secret7");
    EXPECT_EQ(hookCalls, 0);
    EXPECT_TRUE(file_->matches("Secret7"));
  }
}

// On success, the key file and the credential list both move to the new password, running is
// updated, one information is shown, and the hook runs once with the new password.
TEST_F(UtilityPasswordControllersTest, SuccessfulChangeRewritesKeyDatAndTheCredentialListThenCallsTheHook) {
  ASSERT_TRUE(file_->write("Secret7"));
  const std::filesystem::path list = folder_.path() / kDeviceCredentialFileName;
  // The list is written under Secret7 with a "*" entry and one MAC entry, so a rewrite that loses
  // either shows up in the map comparison.
  ASSERT_EQ(writeCredentialEntries(list, file_->key(), "Secret7",
                                   {{"Default", "admin", "*", "star-pass"}, {"198.18.0.2", "admin", kMac, "own-pass"}}),
            CredentialWriteStatus::written);
  std::string running = "Secret7";
  std::vector<std::string> reloads;
  // The hook checks both files from inside itself, which proves they are already rewritten by the
  // time the reload runs.
  UtilityPasswordChangeController change(*file_, running, sink_, [&](const std::string& n) {
    EXPECT_TRUE(file_->matches(n));  // both files are rewritten before the reload
    EXPECT_EQ(passwordsIn(list, n), kStoredPasswords);
    reloads.push_back(n);
  });
  EXPECT_TRUE(change.confirm("Secret7", k32, k32));
  EXPECT_EQ(running, k32);
  EXPECT_EQ(sink_.all, std::vector<std::string>{"Password is updated."});
  EXPECT_EQ(reloads, std::vector<std::string>{k32});
  EXPECT_FALSE(file_->matches("Secret7"));
  EXPECT_EQ(passwordsIn(list, k32), kStoredPasswords);
}

// If the list cannot be rewritten, confirm still closes the dialog but changes nothing: the key
// file keeps Secret7, running is unchanged, and the hook is not called. The single warning starts
// with a fixed prefix and names the list file, and no information is given.
TEST_F(UtilityPasswordControllersTest, ChangeThatCannotRewriteTheCredentialListLeavesKeyDatAndSaysWhy) {
  ASSERT_TRUE(file_->write("Secret7"));
  // A folder where custom.dat belongs: the list cannot be read or replaced.
  std::filesystem::create_directories(folder_.path() / kDeviceCredentialFileName / "inside");
  std::string running = "Secret7";
  int reloads = 0;
  UtilityPasswordChangeController change(*file_, running, sink_, [&](auto&) { ++reloads; });
  EXPECT_TRUE(change.confirm("Secret7", "NewOne88", "NewOne88"));  // the dialog closes
  EXPECT_TRUE(file_->matches("Secret7"));
  EXPECT_EQ(running, "Secret7");
  EXPECT_EQ(reloads, 0);
  ASSERT_EQ(sink_.warnings.size(), 1u);
  EXPECT_EQ(sink_.warnings[0].rfind("Password is not updated: ", 0), 0u) << sink_.warnings[0];
  EXPECT_NE(sink_.warnings[0].find(kDeviceCredentialFileName), std::string::npos) << sink_.warnings[0];
  EXPECT_TRUE(sink_.informations.empty());
  EXPECT_FALSE(change.writeError().empty());
}

// Four entries: ITEM1 is valid, ITEM2's password cannot be unscrambled, ITEM3 has a host name
// where an address belongs, and ITEM4 has no mac line. The change still succeeds. It reports
// "Password is updated." and one warning naming each dropped entry, and the rewritten list holds
// only ITEM1.
TEST_F(UtilityPasswordControllersTest, EntriesThatCannotBeCarriedOverAreNamedTheOthersKept) {
  ASSERT_TRUE(file_->write("Secret7"));
  const std::filesystem::path list = folder_.path() / kDeviceCredentialFileName;
  // good is the stored form of "own-pass" under this key and Secret7, so ITEM1 and the other valid
  // entries can be read back.
  const std::string good = *scrambleDevicePassword(file_->key(), "Secret7", "own-pass");
  std::ofstream(list) << "[ITEM1]\nip=Default\nusername=admin\nmac=*\npwd=" << good        //
                      << "\n[ITEM2]\nip=198.18.0.2\nusername=admin\nmac=" << kMac << "\npwd=12x"  // not triplets
                      << "\n[ITEM3]\nip=host.example\nusername=admin\nmac=00-90-E8-00-00-09\npwd=" << good
                      << "\n[ITEM4]\nip=198.18.0.4\nusername=admin\npwd=" << good << "\n";  // no MAC
  std::string running = "Secret7";
  UtilityPasswordChangeController change(*file_, running, sink_, {});
  EXPECT_TRUE(change.confirm("Secret7", "NewOne88", "NewOne88"));
  EXPECT_TRUE(file_->matches("NewOne88"));
  EXPECT_EQ(sink_.informations, std::vector<std::string>{"Password is updated."});
  EXPECT_EQ(sink_.warnings,
            std::vector<std::string>{"These entries of the device password list could not be kept:\n"
                                     "ITEM2 (" + kMac + "): its stored password cannot be read\n"
                                     "ITEM3 (00-90-E8-00-00-09): its address 'host.example' is not valid\n"
                                     "ITEM4: it has no MAC address"});
  EXPECT_EQ(passwordsIn(list, "NewOne88"), (std::map<std::string, std::string>{{"*", "own-pass"}}));
}

// No password has been written, so the password file is absent and even the right current password
// is refused as incorrect.
TEST_F(UtilityPasswordControllersTest, ChangeWithUnreadableKeyDatIsRefused) {
  // Without key.dat the current password cannot be proven.
  std::string running = "Secret7";
  UtilityPasswordChangeController change(*file_, running, sink_, {});
  EXPECT_FALSE(change.confirm("Secret7", "abcd", "abcd"));
  EXPECT_EQ(sink_.warnings, std::vector<std::string>{"Current password is incorrect."});
  EXPECT_EQ(running, "Secret7");
}

}  // namespace
