#pragma once

// One transfer through the XRD-07 accessory as the window runs it: the link
// and its worker, and the wait window's controller in its accessory mode
// (one tick a second, 40 ticks for a write, 30 for a read). The front end
// shows the controller (a window's timer, or the command line's loop); the
// transfer failed when the worker returned -1 or the ticks ran out, and the
// message is "XRD-07 Fail: " with the link's reason.

#include <filesystem>
#include <memory>
#include <string>

#include "accessory/Xrd07.h"
#include "accessory/Xrd07ProcessThread.h"
#include "operations/ProcessController.h"

class AccessoryTransfer {
 public:
  static constexpr int kWriteTickLimit = 40;
  static constexpr int kReadTickLimit = 30;

  // `direction` as Xrd07ProcessThread's.
  AccessoryTransfer(std::unique_ptr<Xrd07> link, std::filesystem::path file, std::uint8_t direction);
  // Waits for the worker before the link goes.
  ~AccessoryTransfer();
  AccessoryTransfer(const AccessoryTransfer&) = delete;
  AccessoryTransfer& operator=(const AccessoryTransfer&) = delete;

  // Starts the worker; false (with failureMessage) when it could not start.
  bool start();
  // What the wait window runs until it has ended.
  ProcessController& wait() { return wait_; }
  // After the wait: waits for the worker, then tells the outcome.
  bool succeeded();
  // "XRD-07 Fail: " and the reason (after succeeded() said no).
  const std::string& failureMessage() const { return failureMessage_; }

 private:
  std::unique_ptr<Xrd07> link_;
  Xrd07ProcessThread worker_;
  ProcessController wait_;
  std::string failureMessage_;
};
