/*
 * Builds the Add device dialog as a view over AddDeviceController. The MAC and IP edits are copied
 * into the controller's fields only when OK is pressed, while the group comes from chooseGroup on
 * Browse and the controller's resulting group name is echoed into the read-only group box. The
 * dialog accepts only when the controller's ok succeeds against the device registry; otherwise it
 * stays open with the user's entries intact.
 */
#include "gui/management/TManageDeviceAddForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"
#include "gui/IpAddressEdit.h"

TManageDeviceAddForm::TManageDeviceAddForm(DeviceRegistry& manager, const DatabaseManager& database,
                                           MessageSink& sink, QWidget* parent)
    : QDialog(parent), manager_(manager), sink_(sink) {
  setObjectName("TManageDeviceAddForm");
  setWindowTitle("Add device");
  // chooseGroup is a public member, so a caller may replace it after construction; by default it
  // opens the group selection dialog parented to this dialog.
  chooseGroup = TGroupSelectForm::chooser(database, sink, this);

  macAddress = new QLineEdit(this);
  macAddress->setObjectName("macAddress");
  macAddress->setPlaceholderText("00-11-22-AA-BB-CC");
  // The IP edit starts from the controller's ipAddress field, and btnOkClick writes the edited
  // address back into that same field.
  ipAddress = new IpAddressEdit("ipAddress", controller_.fields.ipAddress, this);
  deviceGroup = new QLineEdit(this);
  deviceGroup->setObjectName("deviceGroup");
  // Read-only because the group can only come through Browse, which keeps this text in step with
  // the group the controller holds.
  deviceGroup->setReadOnly(true);
  btnBrowse = new QPushButton("Browse group...", this);
  btnBrowse->setObjectName("btnBrowse");
  // Not auto-default, so Enter pressed while Browse has focus goes to the dialog's default button
  // instead of opening the chooser.
  btnBrowse->setAutoDefault(false);

  auto* groupRow = new QHBoxLayout;
  groupRow->addWidget(deviceGroup);
  groupRow->addWidget(btnBrowse);
  auto* form = new QFormLayout;
  form->addRow("Device mac address:", macAddress);
  form->addRow("IP address:", ipAddress);
  form->addRow("Group Name:", groupRow);

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(btnBrowse, &QPushButton::clicked, this, &TManageDeviceAddForm::btnBrowseClick);
  connect(btnOk, &QPushButton::clicked, this, &TManageDeviceAddForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TManageDeviceAddForm::btnBrowseClick() {
  // takeGroup gets the chooser's optional result, which is empty when the user chose nothing; the
  // text is then read back from the controller, so it shows whatever group the controller kept.
  controller_.takeGroup(chooseGroup());
  deviceGroup->setText(QString::fromStdString(controller_.fields.deviceGroup));
}

void TManageDeviceAddForm::btnOkClick() {
  controller_.fields.macAddress = macAddress->text().toStdString();
  controller_.fields.ipAddress = ipAddress->address();
  // Only a successful ok closes the dialog; on failure it stays open so the entries can be
  // corrected.
  if (controller_.ok(manager_, sink_)) accept();
}
