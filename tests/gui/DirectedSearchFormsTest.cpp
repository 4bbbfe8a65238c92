// "Search IP" and "Search Range" on Qt's offscreen platform: their controls
// and first addresses, the refusals that keep them open with the focus on
// the control named, and the search that runs while they are hidden.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QValidator>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/DirectedSearchController.h"
#include "discovery/SearchManager.h"
#include "gui/IpAddressEdit.h"
#include "gui/discovery/TSearchIPForm.h"
#include "gui/discovery/TSearchRangeForm.h"
#include "support/DeviceReplies.h"
#include "support/RecordingDirectedSearchView.h"
#include "support/RecordingMessageSink.h"
#include "support/RecordingSearchThread.h"

namespace {

using Strings = std::vector<std::string>;

// findChildren searches recursively by default, so a caption is found whichever nested layout or
// group box holds its label.
QStringList labelTexts(const QWidget& form) {
  QStringList texts;
  for (const QLabel* label : form.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// Members are built in declaration order, so view_ and controller_ are constructed after the
// manager, threads, settings and sink they take.
class DirectedSearchFormsTest : public ::testing::Test {
 protected:
  DirectedSearchFormsTest() {
    // The constructor body runs after every member, controller_ included, has been built.
    settings_.retryCount = 1;
    manager_.replyIntake(device_replies::reply("00-1C-5A-00-00-01", "198.18.1.1"), device_replies::header(1, 1), 0);
    // Gives the view's row model its default columns before any test reads rows() or rowCount().
    view_.rows.rebuildWithDefaultColumns();
  }

  // The form is on screen while a device answers the running search.
  void answerWhileShowing(const QWidget& form) {
    // The recording view calls this while the controller's search runs. `form` is captured by
    // reference, so the form must outlive the search. The reply is tagged with the receiving
    // thread's current search mode, where the constructor passed 0, so it counts as an answer to
    // this search.
    view_.duringSearch = [this, &form](SearchController&) {
      visibleDuringSearch_ = form.isVisible();
      manager_.replyIntake(device_replies::reply("00-1C-5A-00-00-09", "198.18.1.9"), device_replies::header(9, 1),
                           receiving_.searchMode);
    };
  }

  SearchManager manager_;
  testing_support::RecordingSearchThread sending_;
  testing_support::RecordingSearchThread receiving_;
  AppSettings settings_;
  testing_support::RecordingMessageSink messages_;
  testing_support::RecordingDirectedSearchView view_{manager_};
  DirectedSearchController controller_{manager_, sending_, receiving_, settings_, messages_, view_};
  // Starts true, so a test whose search never reaches the callback fails its EXPECT_FALSE on this
  // flag.
  bool visibleDuringSearch_ = true;
};

TEST_F(DirectedSearchFormsTest, SearchIpOpensWithItsAddress) {
  TSearchIPForm form(controller_);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Search IP");
  EXPECT_TRUE(labelTexts(form).contains("Input an IP"));
  EXPECT_EQ(form.ipEdit->address(), "192.168.127.155");
  EXPECT_TRUE(form.btnOk->isDefault());
  // The edit carries the objectName "ipEdit", which a lookup by name at run time relies on.
  EXPECT_EQ(form.findChild<IpAddressEdit*>("ipEdit"), form.ipEdit);
}

TEST_F(DirectedSearchFormsTest, SearchIpWithAnEmptyAddressStaysOpenAndSearchesNothing) {
  TSearchIPForm form(controller_);
  form.show();
  // Clearing the edit leaves no address. OK must then warn once, stay open, put the focus back on
  // the edit and send nothing.
  form.ipEdit->clear();
  form.btnOk->click();

  EXPECT_EQ(messages_.warnings, Strings{"Please enter an IP address."});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.focusWidget(), form.ipEdit);
  EXPECT_TRUE(sending_.calls.empty());
}

TEST_F(DirectedSearchFormsTest, SearchIpIsHiddenWhileItsSearchRunsAndClosesAfterIt) {
  TSearchIPForm form(controller_);
  answerWhileShowing(form);
  form.show();
  form.ipEdit->setAddress("198.18.1.9");
  form.btnOk->click();

  // False here shows the form hid itself before the search started, not after it.
  EXPECT_FALSE(visibleDuringSearch_);
  EXPECT_EQ(sending_.targetAddress, "198.18.1.9");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  // Only the device that answered during the search is appended. The one fed in by the constructor
  // is not.
  EXPECT_EQ(view_.appended, Strings{"00-1C-5A-00-00-09"});
}

// As the main window shows it: modally, with the progress window's own
// modal loop running inside OK.
TEST_F(DirectedSearchFormsTest, ShownModallyOkReturnsOnceTheSearchHasRun) {
  // Runs the form the way the main window does: exec() with OK pressed from inside its loop. The
  // callback then spins a second, nested QEventLoop, and exec() must still return Accepted.
  TSearchRangeForm form(controller_);
  view_.duringSearch = [this, &form](SearchController&) {
    visibleDuringSearch_ = form.isVisible();
    QEventLoop progressWindow;
    // The nested loop quits on its own zero timer, so it stands for a progress window that closes
    // as soon as it opens.
    QTimer::singleShot(0, &progressWindow, &QEventLoop::quit);
    progressWindow.exec();
  };
  // Queued before exec(). It fires only once exec's own loop processes events, so OK is clicked
  // while the dialog is modal.
  QTimer::singleShot(0, form.btnOk, &QPushButton::click);

  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_FALSE(visibleDuringSearch_);
  // Exactly one list update for one completed search.
  EXPECT_EQ(view_.listUpdates, 1);
}

TEST_F(DirectedSearchFormsTest, CancelClosesWithoutSearching) {
  TSearchIPForm addressForm(controller_);
  addressForm.show();
  addressForm.btnCancel->click();
  EXPECT_EQ(addressForm.result(), QDialog::Rejected);

  TSearchRangeForm rangeForm(controller_);
  rangeForm.show();
  rangeForm.btnCancel->click();
  EXPECT_EQ(rangeForm.result(), QDialog::Rejected);

  // Neither Cancel may send, clear the list or post any message.
  EXPECT_TRUE(sending_.calls.empty());
  EXPECT_EQ(view_.clears, 0);
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(DirectedSearchFormsTest, SearchRangeOpensWithItsTwoAddresses) {
  TSearchRangeForm form(controller_);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Search Range");
  EXPECT_TRUE(labelTexts(form).contains("Input an IP Range (class C)"));
  EXPECT_TRUE(labelTexts(form).contains("to"));
  EXPECT_EQ(form.ipStart->address(), "192.168.127.1");
  EXPECT_EQ(form.ipEnd->address(), "192.168.127.254");
  EXPECT_TRUE(form.btnOk->isDefault());
}

TEST_F(DirectedSearchFormsTest, SearchRangeRefusalsKeepTheAddressesAndFocusTheControlNamed) {
  struct Case {
    const char* start;
    const char* end;
    const char* warning;
    // With "", the expected focus is btnOk, which the loop focuses itself at 165 before clicking.
    const char* focused;  // objectName; "" the focus stays where it was
  };
  // In order: a .0 start, a .255 end, an empty start, ends in different class C networks, and a
  // start above the end. Only the two bad-end cases move the focus.
  const Case cases[] = {
      {"192.168.127.0", "192.168.127.254", "IP is invalid.", "ipStart"},
      {"192.168.127.1", "192.168.127.255", "IP is invalid.", "ipEnd"},
      {"", "192.168.127.254", "IP is invalid.", ""},
      {"10.0.0.1", "10.1.0.1", "IP Range is not in class C.", ""},
      {"192.168.127.200", "192.168.127.100", "IP range is incorrect.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    messages_.warnings.clear();
    TSearchRangeForm form(controller_);
    form.show();
    form.ipStart->setAddress(c.start);
    form.ipEnd->setAddress(c.end);
    // Focusing OK first means an unchanged focus afterwards can be told apart from focus moved to
    // an address field.
    form.btnOk->setFocus();
    form.btnOk->click();

    EXPECT_EQ(messages_.warnings, Strings{c.warning});
    EXPECT_TRUE(form.isVisible());
    // The typed addresses must survive the refusal, so the user can correct them rather than
    // retype.
    EXPECT_EQ(form.ipStart->text().toStdString(), c.start);
    EXPECT_EQ(form.ipEnd->text().toStdString(), c.end);
    // `*c.focused == '\0'` tests for the empty name without building a string.
    const QWidget* expected = *c.focused == '\0' ? form.btnOk : form.findChild<QWidget*>(c.focused);
    EXPECT_EQ(form.focusWidget(), expected);
  }
  // The rows are expected to be empty after the five refused OK clicks, even though the
  // constructor's device existed before them.
  EXPECT_TRUE(view_.rows.rows().empty()) << "OK has emptied the list";
  EXPECT_TRUE(sending_.calls.empty());
}

TEST_F(DirectedSearchFormsTest, SearchRangeIsHiddenWhileItsSearchRunsAndClosesAfterIt) {
  TSearchRangeForm form(controller_);
  answerWhileShowing(form);
  form.show();
  form.ipStart->setAddress("198.18.1.1");
  form.ipEnd->setAddress("198.18.1.254");
  form.btnOk->click();

  EXPECT_FALSE(visibleDuringSearch_);
  // One target per host from .1 to .254 inclusive: 254 − 1 + 1 = 254.
  EXPECT_EQ(sending_.targetList.size(), 254u);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(view_.listUpdates, 1);
  // Two rows: the constructor's device …01 and the device …09 that answered during the search.
  EXPECT_EQ(view_.rows.rowCount(), 2u);
}

TEST(IpAddressEditTest, DeliversFourNumbersAndTakesNoOtherText) {
  IpAddressEdit edit("edit", "");
  struct Case {
    const char* typed;
    const char* address;
  };
  const Case cases[] = {
      {"", "0.0.0.0"},
      {"10.1", "10.1.0.0"},
      {"192.168..7", "192.168.0.7"},
      {"255.255.255.255", "255.255.255.255"},
  };
  for (const Case& c : cases) {
    edit.setText(c.typed);
    EXPECT_EQ(edit.address(), c.address) << c.typed;
  }
  for (const char* refused : {"256.1.1.1", "1.2.3.4.5", "a.b.c.d", "1.2.3.-4", "01.2.3.4"}) {
    QString text = refused;
    int position = 0;
    // QValidator::validate takes the text and the cursor position by reference, so both need
    // lvalues.
    EXPECT_EQ(edit.validator()->validate(text, position), QValidator::Invalid) << refused;
  }
}

}  // namespace
