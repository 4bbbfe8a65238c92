#pragma once

// The unlock dialog: the user name "admin" (fixed) and a password. OK hands
// the password to the unlock controller, hides the dialog and runs the
// processing window over the devices until they have logged in or five
// seconds have passed.

#include <QDialog>

#include "operations/ProcessController.h"

class MessageSink;
class QLineEdit;
class QPushButton;
class UnlockController;

class TUnLockForm : public QDialog {
  Q_OBJECT

 public:
  // `processIntervalMs`: the processing window's timer; the tests shorten it.
  TUnLockForm(UnlockController& controller, MessageSink& messages, QWidget* parent = nullptr,
              int processIntervalMs = ProcessController::kTimerIntervalMs);

  // Shows the dialog modally; true when OK was pressed and every device
  // ended logged in ("Unlock OK."). The caller then selects the devices of
  // the controller's wait list and shows them unlocked.
  bool runUnlock();

  QLineEdit* userName;
  QLineEdit* pwd;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 private slots:
  void btnOkClick();

 private:
  UnlockController& controller_;
  MessageSink& messages_;
  int processIntervalMs_;
  bool unlocked_ = false;
};
