/*
 * Shows one device's address settings and sends them through an AssignIpController, which holds
 * the values and the DHCP-or-static choice. On a program show, FormShow lets the controller
 * prepare its fields and copies them into the address controls. After each user choice in the
 * combo box, followController copies the mode back from the controller and enables or disables the
 * address, mask and gateway controls. OK copies the controls into the controller and, if ok()
 * returns a ProcessController, waits for the answer in a modal TProcessForm. It then calls
 * afterWait and closes the dialog.
 */
#include "gui/operations/TAssignIPForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gui/IpAddressEdit.h"
#include "gui/operations/TProcessForm.h"
#include "operations/AssignIpController.h"

namespace {

IpAddressEdit* addressEdit(const char* name, QWidget* parent) { return new IpAddressEdit(name, "0.0.0.0", parent); }

}  // namespace

TAssignIPForm::TAssignIPForm(AssignIpController& controller, MessageSink& messages, QWidget* parent,
                             int processIntervalMs)
    : QDialog(parent), controller_(controller), messages_(messages), processIntervalMs_(processIntervalMs) {
  setObjectName("TAssignIPForm");
  setWindowTitle("Assign IP");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  ipConfig = new QComboBox(this);
  ipConfig->setObjectName("ipConfig");
  // The item order matters. ipConfigSelect maps index 1 to static, and followController sets the
  // index from the enum's numeric value.
  ipConfig->addItems({"DHCP", "Static"});
  ipAddressEdit = addressEdit("ipAddressEdit", this);
  subnetMaskEdit = addressEdit("subnetMaskEdit", this);
  gatewayEdit = addressEdit("gatewayEdit", this);
  dns1Edit = addressEdit("dns1Edit", this);
  dns2Edit = addressEdit("dns2Edit", this);

  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");

  auto* fields = new QFormLayout;
  fields->addRow("IP configuration", ipConfig);
  fields->addRow("IP address", ipAddressEdit);
  fields->addRow("Subnet mask", subnetMaskEdit);
  fields->addRow("Gateway", gatewayEdit);
  fields->addRow("Primary DNS server", dns1Edit);
  fields->addRow("Secondary DNS server", dns2Edit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  // activated fires only on a user choice, not on the setCurrentIndex in followController, so
  // syncing from the controller doesn't loop.
  connect(ipConfig, &QComboBox::activated, this, &TAssignIPForm::ipConfigSelect);
  connect(BitBtn1, &QPushButton::clicked, this, &TAssignIPForm::BitBtn1Click);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAssignIPForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TAssignIPForm::FormShow() {
  // formShow runs before the fields are read, so the controls show what it prepared.
  controller_.formShow();
  const AssignIpController::Fields& fields = controller_.fields;
  ipAddressEdit->setAddress(fields.address);
  subnetMaskEdit->setAddress(fields.mask);
  gatewayEdit->setAddress(fields.gateway);
  dns1Edit->setAddress(fields.dns1);
  dns2Edit->setAddress(fields.dns2);
  // The DNS controls are never disabled, so they stay editable in both modes.
  followController();
}

void TAssignIPForm::ipConfigSelect(int index) {
  // Index 1 means static; any other index means DHCP.
  controller_.ipConfigSelect(index == 1 ? AssignIpController::IpConfig::staticIp : AssignIpController::IpConfig::dhcp);
  followController();
}

void TAssignIPForm::followController() {
  // The combo box is set from the controller rather than left at the user's choice, so the
  // controller's mode is the one shown.
  ipConfig->setCurrentIndex(static_cast<int>(controller_.ipConfig()));
  const bool enabled = controller_.addressFieldsEnabled();
  ipAddressEdit->setEnabled(enabled);
  subnetMaskEdit->setEnabled(enabled);
  gatewayEdit->setEnabled(enabled);
}

void TAssignIPForm::BitBtn1Click() {
  AssignIpController::Fields& fields = controller_.fields;
  // The address controls give four numbers; what they show goes out.
  fields.address = ipAddressEdit->address();
  fields.mask = subnetMaskEdit->address();
  fields.gateway = gatewayEdit->address();
  fields.dns1 = dns1Edit->address();
  fields.dns2 = dns2Edit->address();
  // When ok() returns nothing, no processing window opens and answered stays false.
  std::optional<ProcessController> wait = controller_.ok(messages_);
  bool answered = false;
  if (wait) {
    TProcessForm process(*wait, messages_, this, processIntervalMs_);
    answered = process.runProcess();
  }
  // The question about a new search comes without this dialog.
  if (answered) hide();
  // accept() follows whether or not an answer came, so OK always closes the dialog after afterWait
  // has run.
  controller_.afterWait(answered, messages_);
  accept();
}
