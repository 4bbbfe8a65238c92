/*
 * Collects the unlock password, and on OK hands it to UnlockController, which returns a
 * ProcessController for the wait. The dialog then hides, and a TProcessForm runs that wait modally
 * over the same parent. Its result becomes both runUnlock's return value and this dialog's end
 * code.
 */
#include "gui/operations/TUnLockForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"
#include "gui/access/PasswordEdit.h"
#include "gui/operations/TProcessForm.h"
#include "operations/UnlockController.h"

TUnLockForm::TUnLockForm(UnlockController& controller, MessageSink& messages, QWidget* parent,
                         int processIntervalMs)
    : QDialog(parent), controller_(controller), messages_(messages), processIntervalMs_(processIntervalMs) {
  setObjectName("TUnLockForm");
  setWindowTitle("Unlock");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  userName = new QLineEdit(UnlockController::kUserName, this);
  userName->setObjectName("userName");
  userName->setEnabled(false);
  pwd = makePasswordEdit("pwd", this);
  auto* fields = new QFormLayout;
  fields->addRow("Username:", userName);
  fields->addRow("Password:", pwd);

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TUnLockForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
  pwd->setFocus();
}

bool TUnLockForm::runUnlock() {
  // Reset so that an earlier run's success does not carry over; Cancel leaves it false.
  unlocked_ = false;
  exec();
  return unlocked_;
}

void TUnLockForm::btnOkClick() {
  ProcessController wait = controller_.ok(passwordBytes(*pwd));
  // Hidden so that only the processing window shows during the wait; done afterwards still ends
  // this dialog's exec.
  hide();
  TProcessForm process(wait, messages_, parentWidget(), processIntervalMs_);
  unlocked_ = process.runProcess();
  done(unlocked_ ? QDialog::Accepted : QDialog::Rejected);
}
