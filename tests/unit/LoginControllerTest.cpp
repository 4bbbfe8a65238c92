// The login dialog's rules that need no device: an empty table, the "Stop"
// question, and a directed search's records already in the main table.

#include <gtest/gtest.h>

#include "common/MessageSink.h"
#include "discovery/SearchManager.h"
#include "operations/LoginController.h"
#include "support/DeviceReplies.h"
#include "support/TempFolder.h"

namespace {

// Gives the same fixed answer to every question and records each question text, so a test can
// check what was asked and how many times.
class AnsweringSink : public MessageSink {
 public:
  explicit AnsweringSink(bool answer) : answer_(answer) {}
  void warning(std::string_view) override {}
  void information(std::string_view) override {}
  bool question(std::string_view text) override {
    asked.emplace_back(text);
    return answer_;
  }
  std::vector<std::string> asked;

 private:
  bool answer_;
};

class LoginControllerTest : public ::testing::Test {
 protected:
  // Points the manager's activity log at this test's own folder, so log() reads only what this
  // test wrote.
  LoginControllerTest() { manager_.activityLog().setFolder(folder_.path()); }

  std::string log() {
    return testing_support::readFile(folder_.path() / testing_support::todaysLogFileName());
  }

  testing_support::TempFolder folder_{"login-controller"};
  SearchManager manager_;
};

TEST_F(LoginControllerTest, AnEmptyTableIsDoneAtTheFirstTick) {
  LoginController login(manager_, DeviceTableId::directed);
  login.show();
  EXPECT_TRUE(login.timerRunning());
  EXPECT_EQ(login.progressText(), "Progress: 0%");
  login.tick();
  EXPECT_TRUE(login.closed());
  EXPECT_TRUE(login.stopEnabled());
  EXPECT_EQ(login.closeReason(), "All devices is qeruy done!");
  // Closing writes two things to the day's log: a tagged entry and an INFO line that ends in CRLF.
  EXPECT_NE(log().find("<111>"), std::string::npos);
  EXPECT_NE(log().find("INFO:All devices is qeruy done!\r\n"), std::string::npos);
}

TEST_F(LoginControllerTest, StopAsksFirstAndOnlyYesEndsTheDialog) {
  LoginController login(manager_, DeviceTableId::directed);
  login.show();
  AnsweringSink no(false);
  // A No answer leaves the dialog open; the question is still recorded, exactly once.
  login.stopPressed(no);
  EXPECT_FALSE(login.closed());
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_EQ(no.asked[0], "Confirm to stop login?\nIf stop login, some information will lose.");
  AnsweringSink yes(true);
  login.stopPressed(yes);
  EXPECT_TRUE(login.closed());
  EXPECT_FALSE(login.timerRunning());
}

TEST_F(LoginControllerTest, DirectedRecordsAlreadyInTheMainTableAreDropped) {
  using device_replies::header;
  using device_replies::reply;
  // The same reply is taken in twice, with different last arguments. After show() the directed
  // table is expected to be empty while the main record remains, so the duplicate is removed only
  // from the directed side.
  manager_.replyIntake(reply("00-1C-5A-00-00-01", "198.18.1.1"), header(1, 1), 0);
  manager_.replyIntake(reply("00-1C-5A-00-00-01", "198.18.1.1"), header(1, 1), 2);
  LoginController login(manager_, DeviceTableId::directed);
  login.show();
  EXPECT_EQ(manager_.table(DeviceTableId::directed).size(), 0u);
  EXPECT_NE(manager_.find("00-1C-5A-00-00-01", DeviceTableId::main), nullptr);  // the main record stays
  // With the directed table emptied, the first tick ends the dialog as for an empty table.
  login.tick();
  EXPECT_EQ(login.closeReason(), "All devices is qeruy done!");
}

TEST_F(LoginControllerTest, ATimeOutOfZeroCountsAsOneSecond) {
  manager_.deviceSettings().connectTimeoutSeconds = 0;
  LoginController login(manager_, DeviceTableId::directed);
  // A step of 90 equals 90 / 1, so a zero time-out is treated as one second instead of being
  // divided by.
  EXPECT_EQ(login.progressStep(), 90);
}

// The progress step is 90 divided by the connect time-out: each login shows
// the time-out of its own manager, not one another manager was given.
TEST_F(LoginControllerTest, EachManagerKeepsItsOwnConnectTimeOut) {
  SearchManager other;
  manager_.deviceSettings().connectTimeoutSeconds = 3;
  other.deviceSettings().connectTimeoutSeconds = 30;
  LoginController login(manager_, DeviceTableId::directed);
  LoginController otherLogin(other, DeviceTableId::directed);
  // 90 / 3 = 30 and 90 / 30 = 3: each controller read the time-out of the manager it was given.
  EXPECT_EQ(login.progressStep(), 30);
  EXPECT_EQ(otherLogin.progressStep(), 3);

  SearchManager fresh;  // starts from the default 10 s whatever the others were given
  LoginController freshLogin(fresh, DeviceTableId::directed);
  // 90 / 10 = 9.
  EXPECT_EQ(freshLogin.progressStep(), 9);
}

}  // namespace
