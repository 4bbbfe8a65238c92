#pragma once

// "ZIV Search Utility - Login": a search-only start, or a management start
// with the utility password.

#include <QDialog>
#include <string>

#include "access/UtilityPasswordLoginController.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class TLogin : public QDialog {
  Q_OBJECT

 public:
  TLogin(const UtilityPasswordFile& file, MessageSink& sink, QWidget* parent = nullptr);

  void BitBtn1Click();
  void rbSearchClick();
  void rbZivManaClick();

  // After OK.
  bool searchOnly() const { return controller_.searchOnly(); }
  const std::string& utilityPassword() const { return controller_.utilityPassword(); }

  QRadioButton* rbSearch = nullptr;
  QRadioButton* rbZivMana = nullptr;
  QLineEdit* edPwd = nullptr;
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* BitBtn2 = nullptr;  // Cancel

 private:
  UtilityPasswordLoginController controller_;
};
