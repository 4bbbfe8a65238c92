/*
 * Builds the login progress window and drives it from a LoginController. runLogin shows the
 * controller, draws it and starts a single-shot timer, then enters the modal loop. Each timeout
 * ticks the controller, redraws, and starts the timer again only while the controller reports it
 * running; the window accepts as soon as the controller is closed. Stop and Esc both go through
 * btnStopClick, which hands the press to the controller with the message sink and rejects only if
 * that closes it.
 */
#include "gui/device/TDefaultLoginForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "operations/LoginController.h"
#include "gui/ColumnFit.h"

TDefaultLoginForm::TDefaultLoginForm(LoginController& controller, MessageSink& messages, bool searchOnly,
                                     QWidget* parent)
    : QDialog(parent), controller_(controller), messages_(messages) {
  setWindowTitle("Login");
  setObjectName("TDefaultLoginForm");
  setFixedWidth(480);
  lblProgress_ = new QLabel(this);
  lblProgress_->setObjectName("lblProgress");
  lblProgress_->setGeometry(12, 10, 456, 20);
  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setGeometry(12, 34, 456, 20);

  lvDevices_ = new QTreeWidget(this);
  lvDevices_->setObjectName("lvDevices");
  lvDevices_->setRootIsDecorated(false);
  lvDevices_->setSelectionMode(QAbstractItemView::NoSelection);
  lvDevices_->setHeaderLabels({"No", "Model name", "IP address", "Status"});
  fitColumnWidths(*lvDevices_, *lvDevices_->header(), {40, 140, 120});
  lvDevices_->setGeometry(12, 62, 456, 230);

  btnStop_ = new QPushButton("Stop", this);
  btnStop_->setObjectName("btnStop");
  // Stop starts disabled; each refresh sets it from controller_.stopEnabled().
  btnStop_->setEnabled(false);
  connect(btnStop_, &QPushButton::clicked, this, &TDefaultLoginForm::btnStopClick);

  // In search-only mode the list is hidden and the window shrinks from 340 to 160 pixels high,
  // with Stop moved up under the notice.
  if (searchOnly) {
    // No logins to show: a short notice and the "Stop" button only.
    lblProgress_->setText("Querying devices' info. Please waiting");
    lvDevices_->hide();
    btnStop_->setGeometry(388, 100, 80, 28);
    setFixedHeight(160);
  } else {
    btnStop_->setGeometry(388, 302, 80, 28);
    setFixedHeight(340);
  }
  // Kept on the label so refresh can tell the mode and leave the fixed notice in place of the
  // controller's progress text.
  lblProgress_->setProperty("searchOnly", searchOnly);

  Timer_ = new QTimer(this);
  // Single-shot, so the next tick starts only after a tick and its redraw have finished and ticks
  // can never pile up.
  Timer_->setSingleShot(true);
  connect(Timer_, &QTimer::timeout, this, &TDefaultLoginForm::TimerTimer);
}

int TDefaultLoginForm::runLogin() {
  controller_.show();
  refresh();
  Timer_->start(LoginController::kTimerIntervalMs);
  return exec();
}

void TDefaultLoginForm::TimerTimer() {
  controller_.tick();
  refresh();
  // Checked after refresh, so the final state is drawn before the window accepts.
  if (controller_.closed()) {
    accept();
    return;
  }
  // When the controller stops its timer without closing, no more ticks run and the window waits
  // for Stop.
  if (controller_.timerRunning()) Timer_->start(LoginController::kTimerIntervalMs);
}

void TDefaultLoginForm::btnStopClick() {
  // Stopped first, so no tick runs while the controller handles the press.
  Timer_->stop();
  controller_.stopPressed(messages_);
  if (controller_.closed()) {
    // The base reject is called directly because this class's reject calls btnStopClick and would
    // loop back here.
    QDialog::reject();
  } else {
    // The window stays open, so ticking resumes at the controller's interval without asking
    // timerRunning.
    Timer_->start(LoginController::kTimerIntervalMs);
  }
}

// Esc goes through Stop, so it closes the window only when the controller closes.
void TDefaultLoginForm::reject() { btnStopClick(); }

void TDefaultLoginForm::refresh() {
  if (!lblProgress_->property("searchOnly").toBool()) {
    lblProgress_->setText(QString::fromStdString(controller_.progressText()));
  }
  progressBar_->setValue(controller_.progressPosition());
  btnStop_->setEnabled(controller_.stopEnabled());
  // The list is cleared and rebuilt from every row on each refresh; with no selection allowed,
  // nothing is lost by this.
  lvDevices_->clear();
  QList<QTreeWidgetItem*> items;
  for (const LoginRow& row : controller_.rows()) {
    items << new QTreeWidgetItem(QStringList{QString::number(row.number), QString::fromStdString(row.modelName),
                                             QString::fromStdString(row.deviceIp),
                                             QString::fromStdString(row.state)});
  }
  lvDevices_->addTopLevelItems(items);
}
