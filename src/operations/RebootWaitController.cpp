/*
 * Holds the countdown as state the window polls. show() resets everything, so the controller can
 * be shown again. tick() steps the count.
 */
#include "operations/RebootWaitController.h"

#include "common/StringTable.h"

namespace {

// Message 269 with its "%s" replaced by the seconds.
std::string captionFor(int seconds) {
  std::string text = stringResource(StringId::searchDevicesAfter);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(seconds));
  return text;
}

}  // namespace

RebootWaitController::RebootWaitController(int seconds) : seconds_(seconds), count_(seconds) {}

void RebootWaitController::show() {
  count_ = seconds_;
  countText_ = std::to_string(count_);
  captionText_ = captionFor(seconds_);
  closed_ = false;
  searchRequested_ = false;
  timerRunning_ = true;
}

void RebootWaitController::tick() {
  if (!timerRunning_) return;
  countText_ = std::to_string(count_);
  --count_;
  // With 45 seconds the label shows 45 on the first tick and 0 on the 46th. count_ is then -1, the
  // timer stops, and a search is requested.
  if (count_ >= 0) return;
  timerRunning_ = false;
  closed_ = true;
  searchRequested_ = true;
}

void RebootWaitController::cancel() {
  timerRunning_ = false;
  closed_ = true;
}
