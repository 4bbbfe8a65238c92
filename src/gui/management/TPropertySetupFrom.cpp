/*
 * Builds the Property Options dialog as a view over PropertyController. Each program-made show has
 * the controller load its fields, then copies them into the two interval edits and four check
 * boxes. OK copies every widget back into the fields before asking the controller to check and
 * store them. When the controller refuses, the dialog stays open and the interval edit the
 * controller names gets focus with its text selected.
 */
#include "gui/management/TPropertySetupFrom.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"

namespace {

// Makes a named check box with its caption to the left of the box; each of the four switches is
// built this way.
QCheckBox* switchBox(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setLayoutDirection(Qt::RightToLeft);  // the caption before the box
  return box;
}

}  // namespace

TPropertySetupFrom::TPropertySetupFrom(DatabaseManager& database, MessageSink& sink, QWidget* parent)
    : QDialog(parent), sink_(sink), controller_(database) {
  setObjectName("TPropertySetupFrom");
  setWindowTitle("Property Options");

  queryDeviceInfoTime = new QLineEdit(this);
  queryDeviceInfoTime->setObjectName("queryDeviceInfoTime");
  searchDeviceTime = new QLineEdit(this);
  searchDeviceTime->setObjectName("searchDeviceTime");
  // Two rows of three columns each: caption, edit and the seconds unit.
  auto* intervals = new QGridLayout;
  intervals->addWidget(new QLabel("Query Info. Interval:"), 0, 0);
  intervals->addWidget(queryDeviceInfoTime, 0, 1);
  intervals->addWidget(new QLabel("Sec"), 0, 2);
  intervals->addWidget(new QLabel("Search device Interval:"), 1, 0);
  intervals->addWidget(searchDeviceTime, 1, 1);
  intervals->addWidget(new QLabel("Sec"), 1, 2);

  enableAutoReFlash = switchBox("enableAutoReFlash", "Enable auto refresh: ", this);
  enablePolicy1Check = switchBox("enablePolicy1Check", "Enable ip address policy:", this);
  enablePolicy2Check = switchBox("enablePolicy2Check", "Enable device name policy:", this);
  sysLogCheck = switchBox("sysLogCheck", "Enable syslog alarm:", this);

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(intervals);
  // Aligned left so each right-to-left check box keeps its natural width instead of stretching
  // across the dialog.
  for (QCheckBox* box : {enableAutoReFlash, enablePolicy1Check, enablePolicy2Check, sysLogCheck}) {
    layout->addWidget(box, 0, Qt::AlignLeft);
  }
  layout->addWidget(buttons);

  connect(btnOk, &QPushButton::clicked, this, &TPropertySetupFrom::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPropertySetupFrom::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring from minimized; only a show
  // made by the program reloads the fields, so unsaved edits survive a minimize.
  if (!event->spontaneous()) FormShow();
}

void TPropertySetupFrom::FormShow() {
  // The widgets are filled from controller_.fields only after show has run, so this order must be
  // kept.
  controller_.show();
  const PropertyController::Fields& fields = controller_.fields;
  queryDeviceInfoTime->setText(QString::fromStdString(fields.queryInfoTime));
  searchDeviceTime->setText(QString::fromStdString(fields.searchTime));
  enableAutoReFlash->setChecked(fields.autoRefreshOn);
  enablePolicy1Check->setChecked(fields.addressPoliciesOn);
  enablePolicy2Check->setChecked(fields.namePoliciesOn);
  sysLogCheck->setChecked(fields.systemAlertOn);
}

void TPropertySetupFrom::btnOkClick() {
  PropertyController::Fields& fields = controller_.fields;
  fields.queryInfoTime = queryDeviceInfoTime->text().toStdString();
  fields.searchTime = searchDeviceTime->text().toStdString();
  fields.autoRefreshOn = enableAutoReFlash->isChecked();
  fields.addressPoliciesOn = enablePolicy1Check->isChecked();
  fields.namePoliciesOn = enablePolicy2Check->isChecked();
  fields.systemAlertOn = sysLogCheck->isChecked();
  // All six fields are copied before ok, so the controller checks the complete set rather than
  // values left from the last showing.
  if (controller_.ok(sink_)) {
    accept();
    return;
  }
  // Any focus other than searchTime lands on the query interval edit.
  QLineEdit* refused =
      controller_.focus() == PropertyController::Focus::searchTime ? searchDeviceTime : queryDeviceInfoTime;
  refused->setFocus();
  // Selecting the whole text lets the user type a replacement at once.
  refused->selectAll();
}
