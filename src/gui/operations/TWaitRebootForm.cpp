/*
 * Drives the reboot countdown dialog from a RebootWaitController. runWait shows the controller's
 * state, starts the timer and blocks in exec. Each timeout ticks the controller and redraws its
 * caption and count until the controller reports closed, which accepts the dialog. Cancel, Escape
 * and the close box all stop the timer and cancel the controller, so runWait returns whatever
 * searchRequested() says at that point.
 */
#include "gui/operations/TWaitRebootForm.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TWaitRebootForm::TWaitRebootForm(RebootWaitController& controller, QWidget* parent, int intervalMs)
    : QDialog(parent), controller_(controller), intervalMs_(intervalMs) {
  setObjectName("TWaitRebootForm");
  setWindowTitle("Rebooting");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  captionPanel = new QLabel(this);
  captionPanel->setObjectName("captionPanel");
  captionPanel->setFrameShape(QFrame::Panel);
  captionPanel->setFrameShadow(QFrame::Raised);
  captionPanel->setAlignment(Qt::AlignCenter);
  lblCount = new QLabel(this);
  lblCount->setObjectName("lblCount");
  lblCount->setAlignment(Qt::AlignCenter);
  QFont large = lblCount->font();
  large.setPointSize(36);
  large.setBold(true);
  lblCount->setFont(large);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, &TWaitRebootForm::btnCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(captionPanel);
  layout->addWidget(lblCount);
  layout->addLayout(buttons);
  setMinimumWidth(280);

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  connect(Timer, &QTimer::timeout, this, &TWaitRebootForm::TimerTimer);
}

bool TWaitRebootForm::runWait() {
  controller_.show();
  // Drawn once before the first tick so the window does not open with empty labels.
  refresh();
  Timer->start(intervalMs_);
  exec();
  Timer->stop();
  return controller_.searchRequested();
}

void TWaitRebootForm::TimerTimer() {
  controller_.tick();
  refresh();
  if (controller_.closed()) {
    Timer->stop();
    accept();
  }
}

void TWaitRebootForm::btnCancelClick() {
  Timer->stop();
  controller_.cancel();
  // Calls the base class's reject, because this class's own reject override calls back into this
  // slot and would otherwise loop.
  QDialog::reject();
}

void TWaitRebootForm::refresh() {
  captionPanel->setText(QString::fromStdString(controller_.captionText()));
  lblCount->setText(QString::fromStdString(controller_.countText()));
}
