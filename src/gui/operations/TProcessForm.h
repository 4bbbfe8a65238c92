#pragma once

// The processing window: "Please wait..." and a progress bar while its
// controller waits, ticked every second; no border and no way to close it
// but the end of the wait.

#include <QDialog>

#include "operations/ProcessController.h"

class MessageSink;
class QLabel;
class QProgressBar;
class QTimer;

class TProcessForm : public QDialog {
  Q_OBJECT

 public:
  // `intervalMs`: the timer's interval; the tests shorten it.
  TProcessForm(ProcessController& controller, MessageSink& messages, QWidget* parent = nullptr,
               int intervalMs = ProcessController::kTimerIntervalMs);

  // Shows modally until the wait ends; true when it ended with OK.
  bool runProcess();

  QLabel* Label1;
  QProgressBar* ProgressBar1;
  QTimer* Timer1;

 private slots:
  void Timer1Timer();

 private:
  void reject() override {}  // Escape does not end the wait
  void followController();

  ProcessController& controller_;
  MessageSink& messages_;
  int intervalMs_;
};
