#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordChangeController.h"
#include "access/UtilityPasswordCreationController.h"
#include "access/UtilityPasswordFile.h"
#include "access/UtilityPasswordLoginController.h"
#include "discovery/StringTable.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::RecordingMessageSink;
using testing_support::TempFolder;

namespace {

const std::string k32(32, 'p');
const std::string k33(33, 'p');

class UtilityPasswordControllersTest : public ::testing::Test {
 protected:
  UtilityPasswordControllersTest() {
    ScramblingKeyFile keyFile(folder_.path());
    EXPECT_TRUE(keyFile.loadOrCreate());
    file_ = std::make_unique<UtilityPasswordFile>(folder_.path(), keyFile.key());
  }

  TempFolder folder_{"utility-password"};
  std::unique_ptr<UtilityPasswordFile> file_;
  RecordingMessageSink sink_;
};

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
  for (const Case& c : cases) {
    RecordingMessageSink sink;
    UtilityPasswordCreationController controller(*file_, sink);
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

TEST_F(UtilityPasswordControllersTest, CreationCancelAsksAndFollowsTheAnswer) {
  RecordingMessageSink yes(true);
  EXPECT_TRUE(UtilityPasswordCreationController(*file_, yes).confirmCancel());
  EXPECT_EQ(yes.questions, std::vector<std::string>{"Cancel password settings?"});
  RecordingMessageSink no(false);
  EXPECT_FALSE(UtilityPasswordCreationController(*file_, no).confirmCancel());
}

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

TEST_F(UtilityPasswordControllersTest, SearchOnlyLoginIgnoresThePasswordEdit) {
  ASSERT_TRUE(file_->write("Secret7"));
  UtilityPasswordLoginController login(*file_, sink_);
  EXPECT_FALSE(login.passwordEditEnabled());  // "Search ZIV only" is the start choice
  EXPECT_TRUE(login.confirm("anything at all"));
  EXPECT_TRUE(login.searchOnly());
  EXPECT_EQ(login.utilityPassword(), "");
  EXPECT_TRUE(sink_.all.empty());
}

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
    std::string running = "Secret7";
    int hookCalls = 0;
    UtilityPasswordChangeController change(*file_, running, sink, [&](auto&, auto&) { return ++hookCalls, true; });
    EXPECT_FALSE(change.confirm(c.current, c.newPassword, c.confirmation));
    EXPECT_EQ(sink.warnings, std::vector<std::string>{stringResource(c.message)});
    EXPECT_EQ(change.focus(), c.focus);
    EXPECT_EQ(running, "Secret7");
    EXPECT_EQ(hookCalls, 0);
    EXPECT_TRUE(file_->matches("Secret7"));
  }
}

TEST_F(UtilityPasswordControllersTest, SuccessfulChangeRewritesKeyDatThenCallsTheHook) {
  ASSERT_TRUE(file_->write("Secret7"));
  std::string running = "Secret7";
  std::vector<std::pair<std::string, std::string>> rewrites;
  UtilityPasswordChangeController change(*file_, running, sink_, [&](const std::string& o, const std::string& n) {
    EXPECT_TRUE(file_->matches(n));  // key.dat already holds the new password
    rewrites.emplace_back(o, n);
    return true;
  });
  EXPECT_TRUE(change.confirm("Secret7", k32, k32));
  EXPECT_EQ(running, k32);
  EXPECT_EQ(sink_.informations, std::vector<std::string>{"Password is updated."});
  ASSERT_EQ(rewrites.size(), 1u);
  EXPECT_EQ(rewrites[0], std::make_pair(std::string("Secret7"), k32));
  EXPECT_FALSE(file_->matches("Secret7"));
}

TEST_F(UtilityPasswordControllersTest, ChangeWithUnreadableKeyDatIsRefused) {
  // Without key.dat the current password cannot be proven.
  std::string running = "Secret7";
  UtilityPasswordChangeController change(*file_, running, sink_, {});
  EXPECT_FALSE(change.confirm("Secret7", "abcd", "abcd"));
  EXPECT_EQ(sink_.warnings, std::vector<std::string>{"Current password is incorrect."});
  EXPECT_EQ(running, "Secret7");
}

}  // namespace
