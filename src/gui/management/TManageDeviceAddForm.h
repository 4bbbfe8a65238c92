#pragma once

// "Add device": a MAC address, an IP address and a group chosen through
// "Select a category folder"; OK adds the device to the managed device
// table (the checks are AddDeviceController's).

#include <QDialog>

#include "gui/management/TGroupSelectForm.h"
#include "management/AddDeviceController.h"

class DatabaseManager;
class IpAddressEdit;
class MessageSink;
class QLineEdit;
class QPushButton;
class DeviceRegistry;

class TManageDeviceAddForm : public QDialog {
  Q_OBJECT

 public:
  TManageDeviceAddForm(DeviceRegistry& manager, const DatabaseManager& database, MessageSink& sink,
                       QWidget* parent = nullptr);

  // Asks for a group on Browse group; opens TGroupSelectForm unless replaced.
  GroupChooser chooseGroup;

  QLineEdit* macAddress = nullptr;
  IpAddressEdit* ipAddress = nullptr;
  QLineEdit* deviceGroup = nullptr;
  QPushButton* btnBrowse = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void btnBrowseClick();
  void btnOkClick();

  DeviceRegistry& manager_;
  MessageSink& sink_;
  AddDeviceController controller_;
};
