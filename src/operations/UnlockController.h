#pragma once

// The unlock dialog's logic, without the window: the main window's checks
// before the dialog opens, and the dialog's OK, which has every selected
// device try the typed password and hands the wait for their logins to the
// processing window (mode 1, five ticks).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "operations/ProcessController.h"

class MessageSink;
class DeviceRegistry;
class ZIVDevice;

class UnlockController {
 public:
  using StartOrWake = std::function<void(ZIVDevice&)>;
  static constexpr int kWaitTicks = 5;
  static constexpr std::size_t kMaxPasswordLength = 32;
  static constexpr const char* kUserName = "admin";

  // `selected`: the selected devices in list order, borrowed. `startOrWake`
  // starts or wakes a record's device thread; empty: the operations' device
  // thread (startOrWakeDeviceThread).
  UnlockController(DeviceRegistry& manager, std::vector<ZIVDevice*> selected, StartOrWake startOrWake = {});

  // The checks of the Unlock action, in order: two selected devices that
  // show the same address (message 174), then several selected of which one
  // is logged in (message 127). False after the warning; the dialog does
  // not open. A single logged-in device may be unlocked again.
  bool mayOpen(MessageSink& messages) const;

  // OK: each selected device gets `password`, forgets its last good one,
  // and its device thread tries a login with it. Returns the wait for them.
  ProcessController ok(const std::string& password);

  // The devices the last OK waits for.
  const std::vector<ZIVDevice*>& waitList() const { return waitList_; }

 private:
  DeviceRegistry& manager_;
  std::vector<ZIVDevice*> selected_;
  StartOrWake startOrWake_;
  std::vector<ZIVDevice*> waitList_;
};
