/*
 * First-run dialog that creates the utility password. The controller checks the password and its
 * confirmation. The dialog closes only after a confirmed OK or when the controller agrees to
 * cancel.
 */
#include "gui/access/TPwdInputForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "access/Scrambler.h"
#include "common/StringTable.h"
#include "gui/access/PasswordEdit.h"

TPwdInputForm::TPwdInputForm(UtilityPasswordFile& file, MessageSink& sink, QWidget* parent)
    : QDialog(parent), controller_(file, sink) {
  setObjectName("TPwdInputForm");
  setWindowTitle("ZIV Search Utility - Initial Settings");

  JvCaptionPanel1 = new QLabel(stringResource(StringId::createUtilityPassword), this);
  JvCaptionPanel1->setObjectName("JvCaptionPanel1");
  JvCaptionPanel1->setFixedHeight(50);
  JvCaptionPanel1->setStyleSheet("QLabel { background: green; color: white; font-weight: bold; padding: 6px; }");

  edPwd = makePasswordEdit("edPwd", this);
  edPwdConfirm = makePasswordEdit("edPwdConfirm", this);
  auto* fields = new QFormLayout;
  fields->addRow("Password:", edPwd);
  fields->addRow("Confirm:", edPwdConfirm);

  // OK is the only button; Esc goes through reject.
  btnNext = new QPushButton("OK", this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  connect(btnNext, &QPushButton::clicked, this, &TPwdInputForm::btnNextClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnNext);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(JvCaptionPanel1);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPwdInputForm::btnNextClick() {
  if (!controller_.confirm(passwordBytes(*edPwd), passwordBytes(*edPwdConfirm))) {
    // On failure the dialog stays open, and focus moves only when the controller names the
    // password field.
    if (controller_.focus() == UtilityPasswordCreationController::Field::password) edPwd->setFocus();
    return;
  }
  // Set before accept so that reject, if reached while closing, does not ask.
  closingWithOk_ = true;
  accept();
}

void TPwdInputForm::reject() {
  // Otherwise, as when the controller's cancel question is declined, the dialog stays open.
  if (closingWithOk_ || controller_.confirmCancel()) QDialog::reject();
}
