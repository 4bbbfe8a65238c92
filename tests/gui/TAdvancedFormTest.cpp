/*
 * Tests the advanced options dialog, which shows the values held in AppSettings and checks its
 * five edit fields when OK is pressed. A refused value produces one warning in the message sink,
 * moves focus to that field, keeps the dialog open and writes nothing to the store. Accepted
 * values reach settings_, running_ and the settings file, while Cancel reaches none of them. The
 * fixture declares form_ last, so the settings, store, sink and running values it is given are
 * built before it. A last test checks the About dialog's texts and that Escape closes it.
 */
#include "gui/app/TAdvancedForm.h"

#include <gtest/gtest.h>

#include "device/DeviceSettings.h"
#include "support/RecordingMessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "common/MessageSink.h"
#include "gui/app/TAboutForm.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

using testing_support::TempFolder;

namespace {

using RecordingSink = testing_support::RecordingMessageSink;

class TAdvancedFormTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so form_ already exists when these values are set.
  // The tests therefore read them from the fields only after show().
  TAdvancedFormTest()
      : folder_("advanced-form"), store_(folder_.path() / "BRELLIC" / "ZIVSearch.ini") {
    settings_.retryCount = 3;
    settings_.protocolTimeoutSeconds = 200;
  }

  // The values go in as raw text so that non-numbers and zero reach the form's own checks. From
  // the saved results, edTime holds the retry interval in milliseconds and edConnTimeout holds the
  // connection timeout in seconds.
  void enter(const char* count, const char* time, const char* connection, const char* upgrade,
             const char* protocol) {
    form_.edCount->setText(count);
    form_.edTime->setText(time);
    form_.edConnTimeout->setText(connection);
    form_.edUpgradeTimeout->setText(upgrade);
    form_.protocol_timeout_lbledt->setText(protocol);
  }

  // True when the store holds none of the dialog's integer values.
  bool nothingSaved() {
    // A store that cannot be opened for reading means no file was written, which counts as nothing
    // saved.
    if (!store_.openForReading()) return true;
    const bool empty = !store_.valueExists("cnt") && !store_.valueExists("protocol_t");
    store_.close();
    return empty;
  }

  TempFolder folder_;
  platform::SettingsStore store_;
  AppSettings settings_;
  DeviceSettings running_;
  RecordingSink sink_;
  TAdvancedForm form_{settings_, store_, sink_, running_};
};

// The page index is set to 0 before show(), so the expected "Connection" tab is the first page.
TEST_F(TAdvancedFormTest, OpensOnTheConnectionPageWithTheCurrentValues) {
  form_.pages->setCurrentIndex(0);
  form_.show();
  EXPECT_EQ(form_.windowTitle(), "Advanced Options");
  EXPECT_EQ(form_.pages->tabText(form_.pages->currentIndex()), "Connection");
  EXPECT_EQ(form_.edCount->text(), "3");
  EXPECT_EQ(form_.edTime->text(), "1000");
  EXPECT_EQ(form_.protocol_timeout_lbledt->text(), "200");
  EXPECT_FALSE(form_.cbSearchOnStart->isChecked());
  EXPECT_EQ(form_.findChild<QLineEdit*>("edUpgradeTimeout"), form_.edUpgradeTimeout);
}

TEST_F(TAdvancedFormTest, TextInTheRetryCountIsRefusedAndFocused) {
  form_.show();
  enter("abc", "1000", "10", "500", "200");
  form_.BitBtn1->click();

  EXPECT_EQ(sink_.warnings, std::vector<std::string>{"'abc' is not valid."});
  EXPECT_EQ(form_.focusWidget(), form_.edCount);
  // The form switches to the "Search" page, which holds edCount, so the focused field is the one
  // on screen.
  EXPECT_EQ(form_.pages->tabText(form_.pages->currentIndex()), "Search");
  EXPECT_TRUE(form_.isVisible()) << "the dialog stays open";
  EXPECT_TRUE(nothingSaved());
  EXPECT_EQ(settings_.retryCount, 3);
}

// The first four values pass, so this shows the checks run in field order and zero is refused for
// the protocol timeout. The good values before it are not saved either.
TEST_F(TAdvancedFormTest, ZeroProtocolTimeoutAfterFourGoodValuesIsRefusedAndFocused) {
  form_.show();
  enter("5", "1000", "10", "500", "0");
  form_.BitBtn1->click();

  EXPECT_EQ(sink_.warnings, std::vector<std::string>{"'0' is not valid."});
  EXPECT_EQ(form_.focusWidget(), form_.protocol_timeout_lbledt);
  EXPECT_TRUE(form_.isVisible());
  EXPECT_TRUE(nothingSaved());
}

// Traced: "7" goes to retryCount, "12" to protocolTimeoutSeconds, and "4" both to
// running_.connectTimeoutSeconds and to the stored connection timeout.
TEST_F(TAdvancedFormTest, GoodValuesAreSavedAndTaken) {
  form_.show();
  enter("7", "250", "4", "90", "12");
  form_.cbSearchOnStart->setChecked(true);
  form_.BitBtn1->click();

  EXPECT_TRUE(sink_.warnings.empty());
  EXPECT_EQ(form_.result(), QDialog::Accepted);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_EQ(settings_.retryCount, 7);
  EXPECT_EQ(settings_.protocolTimeoutSeconds, 12);
  EXPECT_EQ(running_.connectTimeoutSeconds, 4);

  // A fresh AppSettings loaded from the store reads back what the next start would see.
  AppSettings nextStart;
  ASSERT_TRUE(nextStart.load(store_));
  EXPECT_EQ(nextStart.retryCount, 7);
  EXPECT_EQ(nextStart.retryIntervalMs, 250);
  EXPECT_EQ(nextStart.connectionTimeoutSeconds, 4);
  EXPECT_EQ(nextStart.upgradeTimeoutSeconds, 90);
  EXPECT_EQ(nextStart.protocolTimeoutSeconds, 12);
  EXPECT_TRUE(AppSettings::readSearchOnStart(store_));

  // Shown again: the saved values, the check box as stored.
  form_.show();
  EXPECT_EQ(form_.edTime->text(), "250");
  EXPECT_TRUE(form_.cbSearchOnStart->isChecked());
}

// The nine entered into every field must be discarded, both in settings_ and on the next show().
TEST_F(TAdvancedFormTest, CancelChangesNothing) {
  form_.show();
  enter("9", "9", "9", "9", "9");
  form_.btnCancel->click();
  EXPECT_EQ(form_.result(), QDialog::Rejected);
  EXPECT_TRUE(nothingSaved());
  EXPECT_EQ(settings_.retryCount, 3);

  // The typed text does not outlive the dialog.
  form_.show();
  EXPECT_EQ(form_.edCount->text(), "3");
}

TEST(TAboutForm, ShowsNameAndVersionAndClosesOnEscape) {
  TAboutForm form;
  EXPECT_EQ(form.windowTitle(), "About ZIV Search Utility");
  EXPECT_EQ(form.lblProductName->text(), "ZIV Search Utility");
  EXPECT_EQ(form.lblVersion->text(), "1.0.0 (build 1)");
  form.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&form, &escape);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
