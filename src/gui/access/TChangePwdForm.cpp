/*
 * Dialog for changing the utility password. Three masked edits feed a controller that checks them,
 * writes the file and calls the hook. The dialog only turns the controller's verdict into closing
 * or into focusing the field it names.
 */
#include "gui/access/TChangePwdForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"
#include "gui/access/PasswordEdit.h"

TChangePwdForm::TChangePwdForm(UtilityPasswordFile& file, std::string& utilityPassword, MessageSink& sink,
                               UtilityPasswordChangedHook onChanged, QWidget* parent)
    : QDialog(parent), controller_(file, utilityPassword, sink, std::move(onChanged)) {
  setObjectName("TChangePwdForm");
  setWindowTitle("Utility Login Options");

  auto* group = new QGroupBox("Change login password", this);
  edCur = makePasswordEdit("edCur", group);
  edNew = makePasswordEdit("edNew", group);
  edConfirm = makePasswordEdit("edConfirm", group);
  auto* fields = new QFormLayout(group);
  fields->addRow("Current password:", edCur);
  fields->addRow("New password:", edNew);
  fields->addRow("Confirm password:", edConfirm);

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TChangePwdForm::btnOkClick);
  // Cancel closes without consulting the controller.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TChangePwdForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The title is set again each time the dialog is shown.
  setWindowTitle("Utility Login Options");
}

void TChangePwdForm::btnOkClick() {
  // The controller validates the current, new and confirmation entries together; on success the
  // dialog closes accepted.
  if (controller_.confirm(passwordBytes(*edCur), passwordBytes(*edNew), passwordBytes(*edConfirm))) {
    accept();
    return;
  }
  // On failure the dialog stays open and focus goes to the field the controller names; none leaves
  // focus unchanged.
  switch (controller_.focus()) {
    case UtilityPasswordChangeController::Field::current:
      edCur->setFocus();
      break;
    case UtilityPasswordChangeController::Field::newPassword:
      edNew->setFocus();
      break;
    case UtilityPasswordChangeController::Field::confirmation:
      edConfirm->setFocus();
      break;
    case UtilityPasswordChangeController::Field::none:
      break;
  }
}
