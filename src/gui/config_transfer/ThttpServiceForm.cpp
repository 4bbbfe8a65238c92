/*
 * A fixed-size progress dialog over HttpServiceController, which owns the rows, the button states
 * and the job run. runService fills the table from the controller, blocks in exec() and stops the
 * timer afterwards. While timerRunning() holds, a single-shot timer calls tick() and then
 * refresh(). refresh() copies only the Status texts and shows either Stop or Close. Stop, Esc and
 * the close box all go through the controller's stop() and close().
 */
#include "gui/config_transfer/ThttpServiceForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "operations/HttpServiceController.h"
#include "gui/ColumnFit.h"

namespace {

// The order matches the header labels and the width list below. columnCount comes last, so it
// equals the number of columns, five.
enum Column { colNo, colModel, colIp, colMac, colStatus, columnCount };

QTableWidgetItem* readOnlyItem(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Clears only the editable flag; the view's NoEditTriggers also blocks editing.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

ThttpServiceForm::ThttpServiceForm(HttpServiceController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName("ThttpServiceForm");
  setWindowTitle(QString::fromStdString(controller_.caption()));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  ListView = new QTableWidget(0, columnCount, this);
  ListView->setObjectName("ListView");
  ListView->setHorizontalHeaderLabels({"No", "Model", "IP", "MAC", "Status"});
  ListView->verticalHeader()->hide();
  ListView->setShowGrid(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The MAC column grows to a whole MAC text in the desktop's font.
  fitColumnWidths(*ListView, *ListView->horizontalHeader(), {62, 123, 123, 148, 185}, colMac);

  CancelConfig = new QAction("Stop", this);
  CancelConfig->setObjectName("CancelConfig");
  connect(CancelConfig, &QAction::triggered, this, &ThttpServiceForm::CancelConfigExecute);

  stoplBtn = new QPushButton("Stop", this);
  stoplBtn->setObjectName("stoplBtn");
  stoplBtn->setAutoDefault(false);
  // The button triggers the action, so the button and reject() share one handler,
  // CancelConfigExecute.
  connect(stoplBtn, &QPushButton::clicked, CancelConfig, &QAction::trigger);
  closeBtn = new QPushButton("Close", this);
  closeBtn->setObjectName("closeBtn");
  closeBtn->setAutoDefault(false);
  closeBtn->hide();
  connect(closeBtn, &QPushButton::clicked, this, &ThttpServiceForm::closeBtnClick);
  btnReboot = new QPushButton("Reboot", this);
  btnReboot->setObjectName("btnReboot");
  btnReboot->setEnabled(false);
  btnReboot->hide();

  // "Stop" and "Close" take the same place: only one of them is visible.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnReboot);
  buttons->addWidget(stoplBtn);
  buttons->addWidget(closeBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListView, 1);
  layout->addLayout(buttons);
  setFixedSize(680, 320);

  // Single shot, restarted after each tick while the controller says so.
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setSingleShot(true);
  Timer->setInterval(HttpServiceController::kTimerIntervalMs);
  connect(Timer, &QTimer::timeout, this, &ThttpServiceForm::TimerTimer);
}

void ThttpServiceForm::runService() {
  FromShow();
  exec();
  // Stopped once exec returns, so no tick runs after the dialog has ended.
  Timer->stop();
}

void ThttpServiceForm::FromShow() {
  controller_.show();
  // Clears the rows of an earlier run before the controller's rows are added.
  ListView->setRowCount(0);
  for (const HttpServiceRow& row : controller_.rows()) {
    const int at = ListView->rowCount();
    ListView->insertRow(at);
    ListView->setItem(at, colNo, readOnlyItem(row.number));
    ListView->setItem(at, colModel, readOnlyItem(row.modelName));
    ListView->setItem(at, colIp, readOnlyItem(row.deviceIp));
    ListView->setItem(at, colMac, readOnlyItem(row.macAddr));
    ListView->setItem(at, colStatus, readOnlyItem(row.status));
  }
  refresh();
}

void ThttpServiceForm::refresh() {
  const auto& rows = controller_.rows();
  // Bounded by both counts in case the controller's rows and the table's rows differ. Only Status
  // changes here; the other columns are fixed since FromShow.
  for (int i = 0; i < ListView->rowCount() && i < static_cast<int>(rows.size()); ++i) {
    ListView->item(i, colStatus)->setText(QString::fromStdString(rows[static_cast<std::size_t>(i)].status));
  }
  stoplBtn->setVisible(controller_.stopVisible());
  closeBtn->setVisible(controller_.closeVisible());
  // Restarting a single shot after each refresh lets the next tick start only after the previous
  // one has finished, so ticks never overlap.
  if (controller_.timerRunning()) {
    Timer->start();
  } else {
    Timer->stop();
  }
}

void ThttpServiceForm::TimerTimer() {
  controller_.tick();
  refresh();
}

void ThttpServiceForm::CancelConfigExecute() {
  controller_.stop();
  // The cancelled rows show at once, not a second later.
  TimerTimer();
}

void ThttpServiceForm::closeBtnClick() {
  // The controller is closed and the timer stopped before the table is emptied, so no later tick
  // can write to removed rows.
  controller_.close();
  Timer->stop();
  ListView->setRowCount(0);
  done(QDialog::Accepted);
}

void ThttpServiceForm::reject() {
  // While jobs run, Esc stops them instead of closing; once they are done, Esc acts like Close.
  if (controller_.stopVisible()) {
    CancelConfig->trigger();
  } else {
    closeBtnClick();
  }
}

void ThttpServiceForm::closeEvent(QCloseEvent* event) {
  // No queued job may stay in the run once the window is gone; the caller
  // waits for the one that is running.
  if (controller_.stopVisible()) CancelConfigExecute();
  // Skips closing when the controller is already closed, such as after Close has ended the dialog.
  if (!controller_.closed()) closeBtnClick();
  event->accept();
}
