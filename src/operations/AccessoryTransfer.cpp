/*
 * Runs one accessory transfer by combining the link, the worker thread that drives it, and a
 * ProcessController that watches the worker's finished flag. The controller's tick limit depends
 * on the direction.
 */
#include "operations/AccessoryTransfer.h"

#include <utility>

#include "common/StringTable.h"

// link_ is declared before worker_, so *link_ exists when the worker is constructed. A write gets
// 40 ticks and a read gets 30.
AccessoryTransfer::AccessoryTransfer(std::unique_ptr<Xrd07> link, std::filesystem::path file, std::uint8_t direction)
    : link_(std::move(link)),
      worker_(*link_, std::move(file), direction),
      wait_(ProcessController::forWorker(&worker_.finished, direction == Xrd07ProcessThread::kWrite ? kWriteTickLimit
                                                                                                     : kReadTickLimit)) {}

// The worker thread must end before link_, which it uses, is destroyed.
AccessoryTransfer::~AccessoryTransfer() { worker_.waitFor(); }

bool AccessoryTransfer::start() {
  const platform::Result started = worker_.start();
  if (!started) failureMessage_ = std::string(stringResource(StringId::xrd07Fail)) + started.reason();
  return started.ok();
}

bool AccessoryTransfer::succeeded() {
  // When start() failed, it has already set the message.
  if (!worker_.started()) return false;
  const bool timedOut = wait_.outcome() == -1;
  worker_.waitFor();
  if (!timedOut && worker_.result == 0) return true;
  std::string reason = link_->failureReason();
  // When the ticks ran out but the worker still returned 0, the timeout is reported instead, e.g.
  // "within 40 seconds" for a write. When the worker failed, the link's reason is used even after
  // a timeout.
  if (timedOut && worker_.result == 0) {
    reason = "the accessory did not finish within " + std::to_string(wait_.tickLimit()) + " seconds";
  }
  failureMessage_ = std::string(stringResource(StringId::xrd07Fail)) + reason;
  return false;
}
