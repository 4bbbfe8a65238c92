/*
 * Drives the processing window's wait. Each factory fills only its own mode's inputs. Every tick
 * runs that mode's check first, then counts toward the tick limit. A check that decides the
 * outcome ends the wait and skips the count. Setting the result through end() turns every later
 * tick into a no-op.
 */
#include "operations/ProcessController.h"

#include <algorithm>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/DeviceRequests.h"
#include "device/ZIVDevice.h"

ProcessController ProcessController::forSetResult(ZIVDevice& record, std::uint32_t requestId, int tickLimit) {
  ProcessController controller(ProcessMode::setResult, tickLimit);
  controller.record_ = &record;
  controller.requestId_ = requestId;
  return controller;
}

ProcessController ProcessController::forUnlocks(std::vector<ZIVDevice*> devices, int tickLimit) {
  ProcessController controller(ProcessMode::unlocks, tickLimit);
  controller.devices_ = std::move(devices);
  return controller;
}

ProcessController ProcessController::forWorker(const std::atomic<bool>* workerDone, int tickLimit) {
  ProcessController controller(ProcessMode::workerDone, tickLimit);
  controller.workerDone_ = workerDone;
  return controller;
}

// The mode's check first; then the bar advances and the tick counts, and the
// tick that reaches the limit hides the window and ends the wait with No.
void ProcessController::tick(MessageSink& messages) {
  // Once a result is set, later ticks do nothing, so the closing message appears only once.
  if (ended()) return;
  bool done = false;
  switch (mode_) {
    case ProcessMode::setResult:
      done = checkSetResult(messages);
      break;
    case ProcessMode::unlocks:
      done = checkUnlocks(messages);
      break;
    case ProcessMode::workerDone:
      done = checkWorker();
      break;
  }
  if (done) return;
  // The bar starts over once full, as a progress bar's step does: a long
  // accessory transfer does not sit at 100 for most of its wait.
  progress_ += kProgressStep;
  // With step 10 the bar goes 10, 20 … 100; the next tick gives 110, which wraps to 10.
  if (progress_ > 100) progress_ -= 100;
  ++ticks_;
  // With a limit of 5, the fifth undecided tick ends the wait; a limit of 0 or less ends it on the
  // first tick.
  if (ticks_ < tickLimit_) return;
  visible_ = false;
  if (mode_ == ProcessMode::setResult) messages.warning(stringResource(StringId::assignIpFailed));
  if (mode_ == ProcessMode::unlocks && !stillLocked_.empty()) {
    messages.warning(stringResource(StringId::unlockFailed));
  }
  if (mode_ == ProcessMode::workerDone) outcome_ = -1;
  end(false);
}

bool ProcessController::checkSetResult(MessageSink& messages) {
  const auto answer = resultOf(*record_, requestId_);
  // No answer yet: the tick goes on to advance the bar and count toward the limit.
  if (!answer) return false;
  progress_ = 100;
  visible_ = false;
  // Status 0 ends with OK; any other status ends with No and the failure warning.
  if (answer->status == 0) {
    messages.information(stringResource(StringId::assignIpOk));
    end(true);
  } else {
    messages.warning(stringResource(StringId::assignIpFailed));
    end(false);
  }
  return true;
}

bool ProcessController::checkUnlocks(MessageSink& messages) {
  bool allLoggedIn = true;
  for (ZIVDevice* device : devices_) {
    if (device->loginState == 1) continue;
    allLoggedIn = false;
    // Each device is recorded once, however many ticks find it not logged in.
    if (std::find(stillLocked_.begin(), stillLocked_.end(), device) == stillLocked_.end()) {
      stillLocked_.push_back(device);
    }
  }
  if (!allLoggedIn) return false;
  progress_ = 100;
  messages.information(stringResource(StringId::unlockOk));
  end(true);
  return true;
}

bool ProcessController::checkWorker() {
  // A null flag ends the wait with No and leaves the bar where it was.
  if (workerDone_ == nullptr) {
    end(false);
    return true;
  }
  if (!workerDone_->load()) return false;
  progress_ = 100;
  end(true);
  return true;
}

void ProcessController::end(bool ok) { result_ = ok; }
