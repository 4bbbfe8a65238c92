// The locate, unlock, processing and reboot countdown windows over their
// controllers, on the offscreen platform, with short timers and devices
// whose threads are fakes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "gui/operations/TLocateForm.h"
#include "gui/operations/TProcessForm.h"
#include "gui/operations/TUnLockForm.h"
#include "gui/operations/TWaitRebootForm.h"
#include "operations/UnlockController.h"
#include "support/DeviceReplies.h"
#include "support/FakeDeviceWorker.h"
#include "support/RecordingMessageSink.h"

using testing_support::fakeStartOrWake;
using testing_support::fakeWorkerOf;
using testing_support::RecordingMessageSink;

namespace {

// The timer interval shared by the forms and every Watcher, so that countdowns and watcher steps
// run within milliseconds.
constexpr int kFastMs = 5;
const std::string kMac = "00-90-E8-00-00-01";

// Runs `step` every few milliseconds while a modal window runs, until it
// returns true; returns whether it did.
class Watcher {
 public:
  // The timer starts at once and fires inside whatever modal loop the test enters next; once a
  // step returns true, done_ stops further steps while the timer keeps ticking until the Watcher
  // is destroyed.
  explicit Watcher(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!done_ && step_()) done_ = true;
    });
    timer_.start(kFastMs);
  }
  bool done() const { return done_; }

 private:
  std::function<bool()> step_;
  QTimer timer_;
  bool done_ = false;
};

class DeviceOperationFormsTest : public ::testing::Test {
 protected:
  DeviceOperationFormsTest() {
    manager_.replyIntake(device_replies::reply(kMac, "198.18.1.10"), device_replies::header(1, 1), 0);
    record_ = manager_.find(kMac, DeviceTableId::main);
  }

  SearchManager manager_;
  ZIVDevice* record_ = nullptr;
  RecordingMessageSink messages_;
};

TEST_F(DeviceOperationFormsTest, LocateShowsTheDeviceAndClosingSendsTheStop) {
  fakeWorkerOf(*record_);  // as after the login pass
  LocateController locate(*record_, manager_, fakeStartOrWake(false));
  TLocateForm form(locate, messages_, nullptr, kFastMs);
  EXPECT_EQ(form.windowTitle(), "Locate");
  EXPECT_EQ(form.groupLocating->title(), "Locating...");
  EXPECT_EQ(form.model->text(), "ZIV-AP-5200");
  EXPECT_EQ(form.ip->text(), "198.18.1.10");
  EXPECT_EQ(form.mac->text(), QString::fromStdString(kMac));
  EXPECT_EQ(form.netmask->text(), "255.255.255.0");
  EXPECT_TRUE(form.btnOk->isDefault());

  int ticksSeen = 0;
  // Counts ticks only while the dialog is visible and clicks OK on the tenth, so the locate runs
  // for at least ten 5 ms ticks first.
  Watcher pressOk([&] {
    if (!form.isVisible() || ++ticksSeen < 10) return false;
    form.btnOk->click();
    return true;
  });
  form.runLocate();
  ASSERT_TRUE(pressOk.done());
  EXPECT_TRUE(messages_.all.empty());
  // Closing with OK must leave a stop request and clear the channel's keepOpen flag, with no
  // message shown.
  EXPECT_TRUE(locate.stopRequest().has_value());
  EXPECT_FALSE(record_->channel->keepOpen);
}

TEST_F(DeviceOperationFormsTest, LocateWithoutAConnectionWarnsOnceAndWaitsForOk) {
  LocateController locate(*record_, manager_, fakeStartOrWake(true));
  TLocateForm form(locate, messages_, nullptr, kFastMs);
  int ticksAfterWarning = 0;
  Watcher pressOk([&] {
    // Ticks are counted only after the first warning, so OK is pressed with the warning already
    // raised, and the form must still be open at that point.
    if (messages_.warnings.empty() || ++ticksAfterWarning < 10) return false;
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open under the warning";
    form.btnOk->click();
    return true;
  });
  form.runLocate();
  ASSERT_TRUE(pressOk.done());
  EXPECT_EQ(messages_.warnings, std::vector<std::string>{"Connection timeout."});
  // With no connection, no stop request is made.
  EXPECT_FALSE(locate.stopRequest().has_value());
}

TEST_F(DeviceOperationFormsTest, UnlockDialogHasTheFixedUserAndAMaskedPassword) {
  UnlockController unlock(manager_, {record_}, fakeStartOrWake(false));
  TUnLockForm form(unlock, messages_, nullptr, kFastMs);
  EXPECT_EQ(form.windowTitle(), "Unlock");
  EXPECT_EQ(form.userName->text(), "admin");
  EXPECT_FALSE(form.userName->isEnabled());
  EXPECT_EQ(form.pwd->echoMode(), QLineEdit::Password);
  // 33 characters typed and 32 kept: the field caps the password length.
  form.pwd->setText(QString(33, 'x'));
  EXPECT_EQ(form.pwd->text().size(), 32);
}

TEST_F(DeviceOperationFormsTest, UnlockOkWaitsForTheLoginsAndSaysHowItEnded) {
  struct Case {
    const char* name;
    bool logsIn;
    bool unlocked;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"accepted", true, true, {"Unlock OK."}},
      {"refused", false, false, {"Unlock failed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets loginState to 2, because the accepted case leaves it at 1.
    record_->loginState = 2;
    RecordingMessageSink messages;
    // The start hook wakes the fake worker and marks the record logged in only in the accepted
    // case; the two cases differ only in that state.
    UnlockController unlock(manager_, {record_}, [&](ZIVDevice& record) {
      fakeWorkerOf(record).wake();
      if (c.logsIn) record.loginState = 1;
    });
    TUnLockForm form(unlock, messages, nullptr, kFastMs);
    Watcher typeAndOk([&] {
      if (!form.isVisible()) return false;
      form.pwd->setText("typed");
      form.btnOk->click();
      return true;
    });
    EXPECT_EQ(form.runUnlock(), c.unlocked);
    EXPECT_EQ(messages.all, c.messages);
    // The typed password is stored on the record in both cases, and the record is on the wait list
    // even when it was refused.
    EXPECT_EQ(record_->password, "typed");
    EXPECT_EQ(unlock.waitList(), std::vector<ZIVDevice*>{record_});
  }
}

TEST_F(DeviceOperationFormsTest, UnlockCancelTriesNothing) {
  const std::string before = record_->password;
  UnlockController unlock(manager_, {record_}, fakeStartOrWake(false));
  TUnLockForm form(unlock, messages_, nullptr, kFastMs);
  Watcher cancel([&] {
    if (!form.isVisible()) return false;
    form.pwd->setText("typed");
    form.btnCancel->click();
    return true;
  });
  EXPECT_FALSE(form.runUnlock());
  // Cancel leaves the password as it was, opens no channel and shows no message.
  EXPECT_EQ(record_->password, before);
  EXPECT_EQ(record_->channel, nullptr);
  EXPECT_TRUE(messages_.all.empty());
}

// The window is out of the way before "Unlock failed." shows, and Escape
// does not end the wait.
TEST_F(DeviceOperationFormsTest, ProcessWindowHidesBeforeItsFailureMessage) {
  class VisibilityAtMessage : public RecordingMessageSink {
   public:
    // Holds a reference to the caller's pointer, because the form can be built only after this
    // sink exists, so the pointer is filled in afterwards.
    explicit VisibilityAtMessage(const QWidget*& window) : window_(window) {}
    void warning(std::string_view text) override {
      visibleAtWarning = window_ != nullptr && window_->isVisible();
      RecordingMessageSink::warning(text);
    }
    // Starts true, so that a warning never raised would still fail the final check.
    bool visibleAtWarning = true;

   private:
    const QWidget*& window_;
  };
  record_->loginState = 2;
  // Five ticks over the one record; loginState stays 2, so the wait runs out and ends in failure.
  ProcessController wait = ProcessController::forUnlocks({record_}, 5);
  const QWidget* shown = nullptr;
  VisibilityAtMessage messages(shown);
  TProcessForm form(wait, messages, nullptr, kFastMs);
  shown = &form;
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.Label1->text(), "Please wait...");
  // Sends one Escape press once the frameless window is up; ticks() reaching 5 shows that the
  // press did not cut the wait short.
  Watcher escape([&] {
    if (!form.isVisible()) return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    return true;
  });
  EXPECT_FALSE(form.runProcess());
  EXPECT_EQ(wait.ticks(), 5) << "Escape ended the wait early";
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Unlock failed."});
  EXPECT_FALSE(messages.visibleAtWarning);
}

TEST_F(DeviceOperationFormsTest, RebootCountdownShowsEveryCountAndThenAsksForTheSearch) {
  // Counting down from 3.
  RebootWaitController countdown(3);
  TWaitRebootForm form(countdown, nullptr, kFastMs);
  EXPECT_EQ(form.windowTitle(), "Rebooting");
  QStringList counts;
  // Never returns true, so it runs for the whole wait and records each distinct label text as the
  // count changes.
  Watcher follow([&] {
    if (counts.isEmpty() || counts.back() != form.lblCount->text()) counts << form.lblCount->text();
    return false;
  });
  EXPECT_TRUE(form.runWait());
  EXPECT_EQ(form.captionPanel->text(), "Search devices after 3 seconds");
  ASSERT_FALSE(counts.isEmpty());
  EXPECT_EQ(counts.front(), "3");
  EXPECT_EQ(form.lblCount->text(), "0") << "the last count shown";
  EXPECT_TRUE(countdown.searchRequested());
}

TEST_F(DeviceOperationFormsTest, RebootCountdownCancelEndsWithoutASearch) {
  // Default start count; Cancel is clicked once the window shows and count() is 40 or below.
  RebootWaitController countdown;
  TWaitRebootForm form(countdown, nullptr, kFastMs);
  Watcher cancel([&] {
    if (!form.isVisible() || countdown.count() > 40) return false;
    form.btnCancel->click();
    return true;
  });
  EXPECT_FALSE(form.runWait());
  EXPECT_FALSE(countdown.searchRequested());
  // Cancel ends the wait with no search requested, and the controller still reports closed.
  EXPECT_TRUE(countdown.closed());
}

}  // namespace
