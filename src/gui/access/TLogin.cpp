/*
 * Login dialog for choosing between a search-only start and a management start with the utility
 * password. The radio buttons keep the controller's choice and the password edit's enabled state
 * in step. OK hands the typed password to the controller, and the dialog closes accepted only when
 * the controller confirms.
 */
#include "gui/access/TLogin.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/access/PasswordEdit.h"

TLogin::TLogin(const UtilityPasswordFile& file, MessageSink& sink, QWidget* parent)
    : QDialog(parent), controller_(file, sink) {
  setObjectName("TLogin");
  setWindowTitle("ZIV Search Utility - Login");

  auto* title = new QLabel("ZIV Search Utility", this);
  QFont titleFont("Arial");
  titleFont.setBold(true);
  titleFont.setPixelSize(27);
  title->setFont(titleFont);

  auto* group = new QGroupBox(this);
  rbSearch = new QRadioButton("Search ZIV only", group);
  rbSearch->setObjectName("rbSearch");
  // Search-only is preselected, so the password edit starts disabled.
  rbSearch->setChecked(true);
  rbZivMana = new QRadioButton("ZIV management", group);
  rbZivMana->setObjectName("rbZivMana");
  edPwd = makePasswordEdit("edPwd", group);
  edPwd->setEnabled(false);
  auto* passwordRow = new QFormLayout;
  passwordRow->addRow("Password:", edPwd);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(rbSearch);
  groupLayout->addWidget(rbZivMana);
  groupLayout->addLayout(passwordRow);
  connect(rbSearch, &QRadioButton::clicked, this, &TLogin::rbSearchClick);
  connect(rbZivMana, &QRadioButton::clicked, this, &TLogin::rbZivManaClick);
  // Follows every check change, including arrow keys, so the edit is enabled exactly while
  // management is checked.
  connect(rbZivMana, &QRadioButton::toggled, edPwd, &QLineEdit::setEnabled);

  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("Cancel", this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, &TLogin::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TLogin::rbSearchClick() {
  // The checks are set here too, so a direct call leaves the same state as a click.
  rbSearch->setChecked(true);
  rbZivMana->setChecked(false);
  controller_.chooseSearchOnly();
  edPwd->setEnabled(false);
}

void TLogin::rbZivManaClick() {
  rbZivMana->setChecked(true);
  rbSearch->setChecked(false);
  controller_.chooseManagement();
  edPwd->setEnabled(true);
  edPwd->setFocus();
}

void TLogin::BitBtn1Click() {
  // Arrow keys can move the check without a click.
  if (rbZivMana->isChecked()) {
    controller_.chooseManagement();
  } else {
    controller_.chooseSearchOnly();
  }
  // On success the caller reads searchOnly and utilityPassword from the controller.
  if (controller_.confirm(passwordBytes(*edPwd))) {
    accept();
    return;
  }
  // A rejected entry keeps the dialog open and moves focus to the password only when the
  // controller asks.
  if (controller_.passwordFocused()) edPwd->setFocus();
}
