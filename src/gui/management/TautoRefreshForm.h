#pragma once

// "Auto Refresh": the switch and period of the automatic range search and
// its list of ranges. The console keeps one and shows it again; every
// showing reads the ranges and settings anew (AutoRefreshController).

#include <QDialog>

#include "management/AutoRefreshController.h"

class DatabaseManager;
class IpAddressEdit;
class MessageSink;
class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TautoRefreshForm : public QDialog {
  Q_OBJECT

 public:
  TautoRefreshForm(DatabaseManager& database, MessageSink& sink, QWidget* parent = nullptr);

  QCheckBox* enableAutoReFlash = nullptr;
  QLineEdit* autoRefreshTime = nullptr;
  QCheckBox* enableSearchLan = nullptr;
  QGroupBox* maintanceLabel = nullptr;
  QCheckBox* enableIpCheckBox = nullptr;
  IpAddressEdit* ipStart = nullptr;
  IpAddressEdit* ipEnd = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QTreeWidget* searchRangeView = nullptr;
  QAction* deleteItem = nullptr;  // the list's pop-up "delete"
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormShow();
  void FormClose();
  void searchRangeViewSelect();
  void btnAddClick();
  void btnDeleteClick();
  void btnOkClick();

  void takeFields();
  void showFields();
  void showRows();

  AutoRefreshController controller_;
};
