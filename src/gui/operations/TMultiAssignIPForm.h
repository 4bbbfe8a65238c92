#pragma once

// "Assign IP(multi)": the grid of the selected devices, numbered from a
// start address or switched to DHCP all at once. Draws its controller and
// forwards to it; its one-second timer ticks the controller until the
// results are in.

#include <QDialog>

#include "operations/MultiAssignIpController.h"

class IpAddressEdit;
class MessageSink;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

class TMultiAssignIPForm : public QDialog {
  Q_OBJECT

 public:
  // `intervalMs`: the timer's interval; the tests shorten it.
  TMultiAssignIPForm(MultiAssignIpController& controller, MessageSink& messages, QWidget* parent = nullptr,
                     int intervalMs = MultiAssignIpController::kTimerIntervalMs);
  ~TMultiAssignIPForm() override;

  QRadioButton* rbIP;
  QRadioButton* rbDhcp;
  QCheckBox* cbIP;
  IpAddressEdit* edIPStart;
  QTableWidget* sgIP;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QTimer* Timer;

 private slots:
  void rbIPClick();
  void rbDhcpClick();
  void btnOkClick();
  void TimerTimer();
  void sgIPCellChanged(int row, int column);

 private:
  void FormShow();
  void followOptions();
  void followGrid();
  void restoreCursor();

  MultiAssignIpController& controller_;
  MessageSink& messages_;
  int intervalMs_;
  bool drawingGrid_ = false;
  bool busyCursor_ = false;
};
