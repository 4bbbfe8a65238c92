/*
 * Builds the locate dialog around a LocateController and drives it. runLocate starts the
 * controller and arms a single-shot timer, and each timeout ticks the controller, re-arming only
 * while the controller reports its timer running and the dialog is visible. OK and Escape both go
 * through btnOkClick, which stops the timer and tells the controller before the modal loop ends;
 * runLocate calls finish once exec returns.
 */
#include "gui/operations/TLocateForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Creates a value label under the group; the object name lets it be looked up with findChild.
QLabel* valueLabel(const std::string& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);  // device texts come from the network
  return label;
}

}  // namespace

TLocateForm::TLocateForm(LocateController& controller, MessageSink& messages, QWidget* parent, int intervalMs)
    : QDialog(parent), controller_(controller), messages_(messages), intervalMs_(intervalMs) {
  setObjectName("TLocateForm");
  setWindowTitle("Locate");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  groupLocating = new QGroupBox("Locating...", this);
  groupLocating->setObjectName("groupLocating");
  // The four values are read from the controller once, here; later ticks do not update these
  // labels.
  model = valueLabel(controller.modelName(), "model", groupLocating);
  ip = valueLabel(controller.deviceIp(), "ip", groupLocating);
  mac = valueLabel(controller.macAddr(), "mac", groupLocating);
  netmask = valueLabel(controller.netMask(), "netmask", groupLocating);
  auto* fields = new QFormLayout(groupLocating);
  fields->addRow("Model:", model);
  fields->addRow("IP:", ip);
  fields->addRow("MAC:", mac);
  fields->addRow("Netmask:", netmask);

  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &TLocateForm::btnOkClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(groupLocating);
  layout->addLayout(buttons);
  setMinimumWidth(300);

  // Single shot, restarted after each tick: no tick runs under a message box.
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, &TLocateForm::TimerTimer);
}

// exec blocks until the dialog closes, so the controller must be started and the timer armed
// before it. finish runs after the modal loop returns, however it ended.
void TLocateForm::runLocate() {
  controller_.start();
  Timer->start(intervalMs_);
  exec();
  controller_.finish();
}

void TLocateForm::TimerTimer() {
  controller_.tick(messages_);
  // Not re-arming is how ticking ends: once the controller stops its timer, or the dialog is no
  // longer visible, no further timeout comes.
  if (controller_.timerRunning() && isVisible()) Timer->start(intervalMs_);
}

void TLocateForm::btnOkClick() {
  // The timer is stopped first so that no tick can run after the controller has been told OK.
  Timer->stop();
  controller_.ok();
  accept();
}

// Escape is the dialog's Cancel, which is its "OK".
void TLocateForm::reject() { btnOkClick(); }
