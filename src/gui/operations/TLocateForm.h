#pragma once

// The locate dialog: shows the device while it signals its position, and
// draws the locate controller, ticking it every second.

#include <QDialog>

#include "operations/LocateController.h"

class MessageSink;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class TLocateForm : public QDialog {
  Q_OBJECT

 public:
  // `intervalMs`: the timer's interval; the tests shorten it.
  TLocateForm(LocateController& controller, MessageSink& messages, QWidget* parent = nullptr,
              int intervalMs = LocateController::kTimerIntervalMs);

  // Starts the signal, shows the dialog modally until "OK", then lets the
  // controller stop the signal (or release the channel).
  void runLocate();

  QGroupBox* groupLocating;
  QLabel* model;
  QLabel* ip;
  QLabel* mac;
  QLabel* netmask;
  QPushButton* btnOk;
  QTimer* Timer;

 private slots:
  void TimerTimer();
  void btnOkClick();

 private:
  void reject() override;

  LocateController& controller_;
  MessageSink& messages_;
  int intervalMs_;
};
