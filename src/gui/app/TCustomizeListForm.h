#pragma once

// "Customize List View": the user picks which information labels the main
// device list shows, and in which order. Created once at program start and
// shown modally from the Tools menu; the logic is CustomizeListController's.

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CustomizeListController.h"

class DeviceListModel;
class MessageSink;
class QLabel;
class QListWidget;
class QPushButton;
class DeviceRegistry;

class TCustomizeListForm : public QDialog {
  Q_OBJECT

 public:
  // Loads the column set from `clistPath` (CLIST in the program folder), or
  // from `mainList`'s columns when there is no file.
  TCustomizeListForm(const std::filesystem::path& clistPath, MessageSink& sink,
                     DeviceRegistry& manager, DeviceListModel& mainList,
                     QWidget* parent = nullptr);

  // The chosen column set (lbSel).
  std::vector<std::string> chosenLabels() const { return controller_.chosenLabels(); }
  // At the main window's first show: when a set is chosen, the main list's
  // columns become "No" and one column per chosen label.
  void applyAtFirstShow();

  const CustomizeListController& controller() const { return controller_; }

  // Reloads the set from CLIST whenever the dialog closes, however it closes.
  void done(int result) override;

  QListWidget* lbAll = nullptr;
  QListWidget* lbSel = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* Button3 = nullptr;  // Add All
  QPushButton* Button4 = nullptr;  // Remove All
  QPushButton* dfBtn = nullptr;
  QPushButton* upBtn = nullptr;
  QPushButton* downBtn = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 signals:
  // OK accepted a column set and CLIST is written; emitted just before the
  // main list is rebuilt with it, so the main window can take the focus off
  // the list's selected row first.
  void columnSetConfirmed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnAddClick();
  void btnRemoveClick();
  void Button3Click();
  void Button4Click();
  void dfBtnClick();
  void upBtnClick();
  void downBtnClick();
  void btnOkClick();

  // The selections of both list boxes into the controller, and back.
  void takeSelections();
  void showLists();

  DeviceRegistry& manager_;
  DeviceListModel& mainList_;
  CustomizeListController controller_;
};
