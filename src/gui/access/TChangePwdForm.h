#pragma once

// "Utility Login Options": changes the utility password; the credential list
// is rewritten under the new one through the hook.

#include <QDialog>
#include <string>

#include "access/UtilityPasswordChangeController.h"

class QLineEdit;
class QPushButton;

class TChangePwdForm : public QDialog {
  Q_OBJECT

 public:
  TChangePwdForm(UtilityPasswordFile& file, std::string& utilityPassword, MessageSink& sink,
                 UtilityPasswordChangedHook onChanged, QWidget* parent = nullptr);

  void btnOkClick();

  QLineEdit* edCur = nullptr;
  QLineEdit* edNew = nullptr;
  QLineEdit* edConfirm = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  UtilityPasswordChangeController controller_;
};
