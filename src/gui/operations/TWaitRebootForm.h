#pragma once

// The reboot countdown window: "Search devices after 45 seconds", the count
// in large figures, and "Cancel"; draws the countdown controller and ticks
// it every second.

#include <QDialog>

#include "operations/RebootWaitController.h"

class QLabel;
class QPushButton;
class QTimer;

class TWaitRebootForm : public QDialog {
  Q_OBJECT

 public:
  // `intervalMs`: the timer's interval; the tests shorten it.
  explicit TWaitRebootForm(RebootWaitController& controller, QWidget* parent = nullptr,
                           int intervalMs = RebootWaitController::kTimerIntervalMs);

  // Shows modally; true when the countdown ran out and the main window's
  // search is to run now, false after "Cancel".
  bool runWait();

  QLabel* captionPanel;
  QLabel* lblCount;
  QPushButton* btnCancel;
  QTimer* Timer;

 private slots:
  void TimerTimer();
  void btnCancelClick();

 private:
  void reject() override { btnCancelClick(); }
  void refresh();

  RebootWaitController& controller_;
  int intervalMs_;
};
