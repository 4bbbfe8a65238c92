/*
 * Drives the device-password dialog through its grid, drop-down and buttons, on a fixture that
 * feeds two device replies into a search manager and records every message the dialog raises. Each
 * test builds the form over the same manager, credentials, credential file path, key and sink. The
 * checks cover the fixed default row, duplicate adds, the 4 to 32 character password rule on save,
 * and Cancel answered with no.
 */
#include "gui/access/TCustomizeZIVPwdForm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::TempFolder;

namespace {

const std::string kMacA = "00-90-E8-00-00-01";
const std::string kMacB = "00-90-E8-00-00-02";

// Copies the text's characters into the front of a zero-filled key; std::copy does not check
// bounds, so the key must hold at least as many bytes as the text.
ScramblingKey testKey() {
  ScramblingKey key{};
  const std::string text = "Zx4!pQ8@mN2#vB6$cR1%tY5^wE9&uI3*";
  std::copy(text.begin(), text.end(), key.begin());
  return key;
}

class TCustomizeZIVPwdFormTest : public ::testing::Test {
 protected:
  TCustomizeZIVPwdFormTest() {
    // The second device is taken in before the first, yet the drop-down is expected to list the
    // first device at index 0, so its order does not follow arrival.
    manager.replyIntake(device_replies::reply(kMacB, "198.18.0.2"), device_replies::header(2, 1), 0);
    manager.replyIntake(device_replies::reply(kMacA, "198.18.0.1"), device_replies::header(1, 1), 0);
  }

  // Gives an empty string for a cell without an item, so a check on a missing cell fails on its
  // value instead of dereferencing null.
  std::string cell(const TCustomizeZIVPwdForm& form, int row, int column) const {
    const QTableWidgetItem* item = form.sg->item(row, column);
    return item != nullptr ? item->text().toStdString() : "";
  }
  // Writes straight into the item, so the row must already exist: the default row or one added
  // with btnAdd.
  void typePassword(TCustomizeZIVPwdForm& form, int row, const std::string& text) {
    form.sg->item(row, TCustomizeZIVPwdForm::passwordColumn)->setText(QString::fromStdString(text));
  }

  TempFolder folder{"ziv-pwd-form"};
  std::filesystem::path file = folder.path() / kDeviceCredentialFileName;
  ScramblingKey key = testKey();
  SearchManager manager;
  DeviceCredentials credentials;
  // Built with true, the sink answers yes to questions; the cancel test builds one with false to
  // answer no.
  testing_support::RecordingMessageSink messages{true};
};

TEST_F(TCustomizeZIVPwdFormTest, DefaultRowMaskedAddTwiceWarnsAndRowZeroCannotBeDeleted) {
  TCustomizeZIVPwdForm form(manager, credentials, file, key, "utility1", messages);
  form.FormShow();
  ASSERT_EQ(form.sg->rowCount(), 1);
  EXPECT_EQ(cell(form, 0, 0), "Default");
  EXPECT_EQ(cell(form, 0, 1), "*");
  EXPECT_EQ(cell(form, 0, 2), "admin");
  // The cell holds the password; the grid shows one "*" per character.
  const QString password = form.sg->item(0, TCustomizeZIVPwdForm::passwordColumn)->text();
  EXPECT_EQ(password.toStdString(), defaultDevicePasswordSetting);
  const auto* delegate =
      qobject_cast<QStyledItemDelegate*>(form.sg->itemDelegateForColumn(TCustomizeZIVPwdForm::passwordColumn));
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->displayText(password, QLocale()).toStdString(), std::string(password.size(), '*'));
  EXPECT_FALSE(form.sg->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(form.sg->item(0, TCustomizeZIVPwdForm::passwordColumn)->flags() & Qt::ItemIsEditable);
  ASSERT_EQ(form.cbZIVS->count(), 2);
  EXPECT_EQ(form.cbZIVS->itemText(0).toStdString(), "198.18.0.1 - " + kMacA);

  // Index 1 is the second device; the second click on it adds nothing, keeping the count at 2 and
  // raising one warning.
  form.cbZIVS->setCurrentIndex(1);
  form.btnAdd->click();
  form.btnAdd->click();
  ASSERT_EQ(form.sg->rowCount(), 2);
  EXPECT_EQ(cell(form, 1, 0), "198.18.0.2");
  EXPECT_EQ(cell(form, 1, 1), kMacB);
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"Device exists in list."});

  // Row 0 is the default row and ignores Delete, while the added row 1 is removed.
  form.sg->setCurrentCell(0, 1);
  form.btnDel->click();
  EXPECT_EQ(form.sg->rowCount(), 2);
  form.sg->setCurrentCell(1, 1);
  form.btnDel->click();
  EXPECT_EQ(form.sg->rowCount(), 1);
}

TEST_F(TCustomizeZIVPwdFormTest, PasswordsOfThreeAndThirtyThreeCharactersBlockOk) {
  TCustomizeZIVPwdForm form(manager, credentials, file, key, "utility1", messages);
  form.FormShow();
  form.cbZIVS->setCurrentIndex(0);
  form.btnAdd->click();
  struct Case {
    std::string password;
    std::string message;
  };
  // Length 3 is one below the minimum of 4 and length 33 one above the maximum of 32; each must
  // warn, leave the dialog not accepted and write no file.
  for (const Case& check : {Case{"abc", "Password cannot be empty or less than four characters."},
                            Case{std::string(33, 'x'), "Password is too long. (4 ~ 32 characters)."}}) {
    messages.warnings.clear();
    typePassword(form, 1, check.password);
    form.btnSave->click();
    EXPECT_EQ(messages.warnings, std::vector<std::string>{check.message});
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(file));
  }

  // 32 characters is the upper limit and passes; the password is then stored under the first
  // device's MAC.
  typePassword(form, 1, std::string(32, 'y'));
  form.btnSave->click();
  EXPECT_EQ(messages.informations, std::vector<std::string>{"Save OK."});
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(credentials.devicePasswords.at(kMacA), std::string(32, 'y'));
}

TEST_F(TCustomizeZIVPwdFormTest, CancelAsksAndNoKeepsTheDialogOpen) {
  testing_support::RecordingMessageSink refusing{false};
  TCustomizeZIVPwdForm form(manager, credentials, file, key, "utility1", refusing);
  form.show();
  form.btnCancel->click();
  EXPECT_EQ(refusing.questions, std::vector<std::string>{"Are you sure you want to cancel?"});
  EXPECT_TRUE(form.isVisible());
  form.hide();
}

}  // namespace
