#pragma once

// "Policy": the address policies and the name policies on two pages, each
// with its switch, its fields, Browse group, Add, Delete and the list. The
// rules are PolicyController's; adds and deletes are stored at once, OK
// stores the switches and the rows' check boxes.

#include <QDialog>

#include "gui/management/TGroupSelectForm.h"
#include "management/PolicyController.h"

class DatabaseManager;
class IpAddressEdit;
class MessageSink;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class TpolicyForm : public QDialog {
  Q_OBJECT

 public:
  TpolicyForm(DatabaseManager& database, MessageSink& sink, QWidget* parent = nullptr);

  // Asks for a group on Browse group; opens TGroupSelectForm unless replaced.
  GroupChooser chooseGroup;

  QTabWidget* pages = nullptr;
  // "IP Address"
  QCheckBox* enablePolicy1Check = nullptr;
  IpAddressEdit* ipStart = nullptr;
  IpAddressEdit* ipEnd = nullptr;
  QLineEdit* policy1group = nullptr;
  QPushButton* btnBrowse1 = nullptr;
  QPushButton* btnAdd1 = nullptr;
  QPushButton* btnDelete1 = nullptr;
  QTreeWidget* policy1Grid = nullptr;
  // "Device Name"
  QCheckBox* enablePolicy2Check = nullptr;
  QLineEdit* filterString = nullptr;
  QLineEdit* policy2group = nullptr;
  QPushButton* btnBrowse2 = nullptr;
  QPushButton* btnAdd2 = nullptr;
  QPushButton* btnDelete2 = nullptr;
  QTreeWidget* policy2Grid = nullptr;

  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void btnBrowse1Click();
  void btnBrowse2Click();
  void policy1GridSelect();
  void policy2GridSelect();
  void btnAdd1Click();
  void btnAdd2Click();
  void btnDelete1Click();
  void btnDelete2Click();
  void btnOkClick();

  // The window's fields and check boxes into the controller, and back.
  void takeFields();
  void showFields();
  void showIpRows();
  void showNameRows();

  PolicyController controller_;
};
