#pragma once

// "ZIV Login Options": the device credential list as a grid (row 0 the
// default entry, the password column masked), the found devices to add,
// Delete, OK and Cancel. The logic is CredentialListController's.

#include <QDialog>
#include <filesystem>
#include <string>

#include "access/CredentialListController.h"

class QComboBox;
class QPushButton;
class QTableWidget;

class TCustomizeZIVPwdForm : public QDialog {
  Q_OBJECT

 public:
  enum Column { lastIpColumn = 0, macColumn = 1, userNameColumn = 2, passwordColumn = 3 };

  TCustomizeZIVPwdForm(DeviceRegistry& manager, DeviceCredentials& credentials, const std::filesystem::path& file,
                       const ScramblingKey& key, const std::string& utilityPassword, MessageSink& messages,
                       QWidget* parent = nullptr);

  const CredentialListController& controller() const { return controller_; }

  void FormShow();
  void btnAddClick();
  void btnDelClick();
  void btnSaveClick();
  void btnCancelClick();

  QComboBox* cbZIVS = nullptr;
  QPushButton* btnAdd = nullptr;
  QTableWidget* sg = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  // Esc asks like Cancel.
  void reject() override;

 private:
  void FormCreate();
  void fillGrid();
  // Edited password cells into the controller.
  void takePasswords();

  CredentialListController controller_;
};
