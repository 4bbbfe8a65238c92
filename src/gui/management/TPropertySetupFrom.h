#pragma once

// "Property Options": the query and search intervals and the four
// switches of the console (the checks are PropertyController's).

#include <QDialog>

#include "management/PropertyController.h"

class DatabaseManager;
class MessageSink;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TPropertySetupFrom : public QDialog {
  Q_OBJECT

 public:
  TPropertySetupFrom(DatabaseManager& database, MessageSink& sink, QWidget* parent = nullptr);

  QLineEdit* queryDeviceInfoTime = nullptr;
  QLineEdit* searchDeviceTime = nullptr;
  QCheckBox* enableAutoReFlash = nullptr;
  QCheckBox* enablePolicy1Check = nullptr;
  QCheckBox* enablePolicy2Check = nullptr;
  QCheckBox* sysLogCheck = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnOkClick();

  MessageSink& sink_;
  PropertyController controller_;
};
