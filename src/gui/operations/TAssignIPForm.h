#pragma once

// "Assign IP": one device's address settings, DHCP or static. Draws its
// controller and forwards to it; OK waits in the processing window for the
// device's answer.

#include <QDialog>

#include "operations/ProcessController.h"

class AssignIpController;
class IpAddressEdit;
class MessageSink;
class QComboBox;
class QPushButton;

class TAssignIPForm : public QDialog {
  Q_OBJECT

 public:
  // `processIntervalMs`: the processing window's tick; the tests shorten it.
  TAssignIPForm(AssignIpController& controller, MessageSink& messages, QWidget* parent = nullptr,
                int processIntervalMs = ProcessController::kTimerIntervalMs);

  QComboBox* ipConfig;
  IpAddressEdit* ipAddressEdit;
  IpAddressEdit* subnetMaskEdit;
  IpAddressEdit* gatewayEdit;
  IpAddressEdit* dns1Edit;
  IpAddressEdit* dns2Edit;
  QPushButton* BitBtn1;  // OK
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void ipConfigSelect(int index);
  void BitBtn1Click();

 private:
  void FormShow();
  void followController();

  AssignIpController& controller_;
  MessageSink& messages_;
  int processIntervalMs_;
};
