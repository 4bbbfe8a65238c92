/*
 * Runs a ProcessController inside a frameless modal dialog. A single-shot timer ticks the
 * controller; after each tick the bar shows the controller's progress, and the dialog hides once
 * the controller is no longer visible. When the controller has ended, the dialog finishes as
 * Accepted or Rejected according to its result, and runProcess returns that result.
 */
#include "gui/operations/TProcessForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "common/MessageSink.h"
#include "common/StringTable.h"

namespace {

// The controller moves the bar and hides the window before its messages:
// the window follows before the message box opens.
class FollowingSink : public MessageSink {
 public:
  // Lives only for one tick; follow_ captures the form, so the sink must not outlive it.
  FollowingSink(MessageSink& messages, std::function<void()> follow)
      : messages_(messages), follow_(std::move(follow)) {}
  void warning(std::string_view text) override {
    follow();
    messages_.warning(text);
  }
  void information(std::string_view text) override {
    follow();
    messages_.information(text);
  }
  bool question(std::string_view text) override {
    follow();
    return messages_.question(text);
  }
  bool questionTitled(std::string_view text, std::string_view title) override {
    follow();
    return messages_.questionTitled(text, title);
  }

 private:
  void follow() { follow_(); }
  MessageSink& messages_;
  std::function<void()> follow_;
};

}  // namespace

TProcessForm::TProcessForm(ProcessController& controller, MessageSink& messages, QWidget* parent, int intervalMs)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      controller_(controller),
      messages_(messages),
      intervalMs_(intervalMs) {
  setObjectName("TProcessForm");
  setWindowTitle("Processing");
  // The accessory transfer says what it waits for.
  Label1 = new QLabel(controller.mode() == ProcessMode::workerDone ? stringResource(StringId::accessingXrd07)
                                                                    : "Please wait...",
                      this);
  Label1->setObjectName("Label1");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  // QProgressBar ignores values outside this range, so the controller's progress is shown only
  // between 0 and 100.
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ProgressBar1);
  setFixedWidth(300);

  // Stopped while a tick runs: restarted after it.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TProcessForm::Timer1Timer);
}

// A controller that has already ended returns at once without showing the window. In both paths, a
// missing result counts as false.
bool TProcessForm::runProcess() {
  if (controller_.ended()) return controller_.result().value_or(false);
  Timer1->start(intervalMs_);
  exec();
  return controller_.result().value_or(false);
}

// The window is updated twice per tick: through the sink before any message, and once after the
// tick, so a tick without messages still moves the bar. The timer is re-armed only while the wait
// goes on, so ticks never overlap and none follows done.
void TProcessForm::Timer1Timer() {
  FollowingSink messages(messages_, [this] { followController(); });
  controller_.tick(messages);
  followController();
  if (controller_.ended()) {
    done(*controller_.result() ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Timer1->start(intervalMs_);
}

void TProcessForm::followController() {
  ProgressBar1->setValue(controller_.progress());
  if (!controller_.visible()) hide();
}
