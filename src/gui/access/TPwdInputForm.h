#pragma once

// "ZIV Search Utility - Initial Settings": creates the utility password on
// the first run. Closing it any other way than OK asks whether to cancel.

#include <QDialog>

#include "access/UtilityPasswordCreationController.h"

class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;

class TPwdInputForm : public QDialog {
  Q_OBJECT

 public:
  TPwdInputForm(UtilityPasswordFile& file, MessageSink& sink, QWidget* parent = nullptr);

  void btnNextClick();

  QLabel* JvCaptionPanel1 = nullptr;
  QLineEdit* edPwd = nullptr;
  QLineEdit* edPwdConfirm = nullptr;
  QPushButton* btnNext = nullptr;

 public slots:
  // Escape and the window's close button both come here: ask first.
  void reject() override;

 private:
  UtilityPasswordCreationController controller_;
  bool closingWithOk_ = false;
};
