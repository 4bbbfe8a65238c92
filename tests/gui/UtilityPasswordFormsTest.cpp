/*
 * Drives the three utility-password dialogs directly, with no event loop: the creation form, the
 * login form and the change form. Each dialog is bound to one password file in a temporary folder
 * and to a RecordingMessageSink that captures every message and question. Each test sets edit
 * texts and calls the dialog's click handler, then checks the sink's last message, the focused
 * widget and the dialog result. The fixture loads or creates the scrambling key before it builds
 * the password file from that key. Tests that need an existing password write it to the file
 * first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>
#include <vector>

#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "gui/access/TChangePwdForm.h"
#include "gui/access/TLogin.h"
#include "gui/access/TPwdInputForm.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::RecordingMessageSink;
using testing_support::TempFolder;

namespace {

// Gives each test a fresh folder, a key and a password file built on that key.
class UtilityPasswordFormsTest : public ::testing::Test {
 protected:
  // On the first run the folder is empty, so loadOrCreate makes the key that the password file is
  // built with.
  UtilityPasswordFormsTest() {
    ScramblingKeyFile keyFile(folder_.path());
    EXPECT_TRUE(keyFile.loadOrCreate());
    file_ = std::make_unique<UtilityPasswordFile>(folder_.path(), keyFile.key());
  }

  // Declared before file_, so it is built first and destroyed after file_.
  TempFolder folder_{"password-forms"};
  // Held by pointer because the key is only known inside the constructor body.
  std::unique_ptr<UtilityPasswordFile> file_;
};

TEST_F(UtilityPasswordFormsTest, CreationDialogChecksAndWrites) {
  RecordingMessageSink sink;
  TPwdInputForm form(*file_, sink);
  EXPECT_EQ(form.windowTitle(), "ZIV Search Utility - Initial Settings");
  EXPECT_EQ(form.JvCaptionPanel1->text(), "Create a password to protect ZIV Search Utility.");
  EXPECT_EQ(form.edPwd->echoMode(), QLineEdit::Password);
  // The text is set in code, not typed, so the 32-character cap must be enforced by the edit
  // itself.
  form.edPwd->setText(QString(33, 'x'));
  EXPECT_EQ(form.edPwd->text().size(), 32);  // a 33rd character cannot be typed

  form.edPwd->setText("abcd");
  form.edPwdConfirm->setText("abce");
  // Focus starts on the confirmation, so the check below shows that the handler moves it back to
  // the first edit.
  form.edPwdConfirm->setFocus();
  form.btnNextClick();
  EXPECT_EQ(sink.last(), "Please confirm the password.");
  EXPECT_EQ(form.focusWidget(), form.edPwd);
  // A failed check leaves the dialog open with its result still Rejected.
  EXPECT_EQ(form.result(), QDialog::Rejected);

  form.edPwdConfirm->setText("abcd");
  form.btnNextClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(sink.all.size(), 1u);  // closing with OK asks nothing
  // Once both entries match, the dialog is accepted and the password reaches the file.
  EXPECT_TRUE(file_->matches("abcd"));
}

TEST_F(UtilityPasswordFormsTest, CreationDialogCancelAsks) {
  // This sink answers its question with false, so the cancel is declined and the dialog stays
  // open.
  RecordingMessageSink no(false);
  TPwdInputForm stays(*file_, no);
  // Shown first, so that isVisible tells whether the cancel really closed it.
  stays.show();
  stays.reject();
  EXPECT_EQ(no.questions, std::vector<std::string>{"Cancel password settings?"});
  EXPECT_TRUE(stays.isVisible());

  RecordingMessageSink yes(true);
  TPwdInputForm closes(*file_, yes);
  closes.show();
  // close asks the same single question as reject and, on a yes, hides the dialog with a Rejected
  // result.
  closes.close();
  EXPECT_EQ(yes.questions.size(), 1u);
  EXPECT_FALSE(closes.isVisible());
  EXPECT_EQ(closes.result(), QDialog::Rejected);
}

TEST_F(UtilityPasswordFormsTest, LoginDialogChoicesAndPasswordCheck) {
  ASSERT_TRUE(file_->write("Secret7"));
  RecordingMessageSink sink;
  TLogin login(*file_, sink);
  EXPECT_EQ(login.windowTitle(), "ZIV Search Utility - Login");
  // Search-only is the default choice, so the password edit starts disabled.
  EXPECT_TRUE(login.rbSearch->isChecked());
  EXPECT_FALSE(login.edPwd->isEnabled());

  login.rbZivMana->click();
  EXPECT_TRUE(login.edPwd->isEnabled());
  EXPECT_FALSE(login.rbSearch->isChecked());
  // A prefix and a longer string both fail, so the whole password is compared.
  for (const char* wrong : {"Secret", "Secret77"}) {
    login.edPwd->setText(wrong);
    login.BitBtn1Click();
    EXPECT_EQ(sink.last(), "Password is incorrect.");
    EXPECT_EQ(login.focusWidget(), login.edPwd);
    EXPECT_EQ(login.result(), QDialog::Rejected);
  }
  // With three characters the length message comes instead of the incorrect one.
  login.edPwd->setText("abc");
  login.BitBtn1Click();
  EXPECT_EQ(sink.last(), "Password cannot be empty or less than four characters.");

  login.edPwd->setText("Secret7");
  login.BitBtn1Click();
  EXPECT_EQ(login.result(), QDialog::Accepted);
  // The manager choice was taken, so searchOnly is false and the typed password is handed on.
  EXPECT_FALSE(login.searchOnly());
  EXPECT_EQ(login.utilityPassword(), "Secret7");
}

TEST_F(UtilityPasswordFormsTest, SearchOnlyLoginClosesWhateverThePasswordEditHolds) {
  ASSERT_TRUE(file_->write("Secret7"));
  RecordingMessageSink sink;
  TLogin login(*file_, sink);
  login.rbZivMana->click();
  login.edPwd->setText("no");
  // Going back to search-only disables the edit, and OK then accepts without checking it.
  login.rbSearch->click();
  EXPECT_FALSE(login.edPwd->isEnabled());
  // The button itself is clicked, not the handler, so its connection is exercised as well.
  login.BitBtn1->click();
  EXPECT_EQ(login.result(), QDialog::Accepted);
  EXPECT_TRUE(login.searchOnly());
  EXPECT_TRUE(sink.all.empty());
}

TEST_F(UtilityPasswordFormsTest, ChangeDialogChecksFocusAndChanges) {
  ASSERT_TRUE(file_->write("Secret7"));
  RecordingMessageSink sink;
  // Stands for the password in use; a successful change overwrites it.
  std::string running = "Secret7";
  std::vector<std::string> rewrites;
  // The callback records each new password passed to it, so the test can check that no rejected
  // attempt fires it.
  TChangePwdForm form(*file_, running, sink, [&](const std::string& n) { rewrites.push_back(n); });
  EXPECT_EQ(form.windowTitle(), "Utility Login Options");

  // One rejected attempt: the three entries, the message expected and the edit that must take the
  // focus.
  struct Step {
    const char *current, *newPassword, *confirmation, *message;
    QLineEdit* focus;
  };
  // In order: all empty fails on the current edit; a missing confirmation fails on the
  // confirmation; a three-character new password fails on the new edit; a wrong current password
  // fails on the current edit; differing entries fail on the new edit.
  const std::vector<Step> steps = {
      {"", "", "", "Password is empty.", form.edCur},
      {"Secret7", "abcd", "", "Password is empty.", form.edConfirm},
      {"Secret7", "abc", "abcd", "Password cannot be empty or less than four characters.", form.edNew},
      {"Secret", "abcd", "abcd", "Current password is incorrect.", form.edCur},
      {"Secret7", "abcd", "abce", "'New password' and 'Confirm password' are inconsistent.", form.edNew},
  };
  for (const Step& step : steps) {
    form.edCur->setText(step.current);
    form.edNew->setText(step.newPassword);
    form.edConfirm->setText(step.confirmation);
    // Focus is put on OK, so each row shows that the handler moved it.
    form.btnOk->setFocus();
    form.btnOkClick();
    EXPECT_EQ(sink.last(), step.message);
    // The message identifies which row failed.
    EXPECT_EQ(form.focusWidget(), step.focus) << step.message;
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_TRUE(rewrites.empty());

  form.edCur->setText("Secret7");
  form.edNew->setText("NewOne88");
  form.edConfirm->setText("NewOne88");
  // All three checks pass, so the running password, the callback and the file all take the new
  // value.
  form.btnOkClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(sink.last(), "Password is updated.");
  EXPECT_EQ(running, "NewOne88");
  EXPECT_EQ(rewrites, std::vector<std::string>{"NewOne88"});
  EXPECT_TRUE(file_->matches("NewOne88"));
}

}  // namespace
