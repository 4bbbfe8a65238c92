#include "operations/UnlockController.h"

#include <algorithm>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/DeviceRequests.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RecordChannel.h"

namespace {

// Two devices of `devices` show the same address text, walking them in
// list order.
bool sharesAnAddress(const std::vector<ZIVDevice*>& devices) {
  std::vector<std::string> seen;
  for (const ZIVDevice* device : devices) {
    std::string address;
    {
      platform::LockWithEntryCounter::Guard guard(device->infoLock);
      address = device->deviceIp;
    }
    if (std::find(seen.begin(), seen.end(), address) != seen.end()) return true;
    seen.push_back(std::move(address));
  }
  return false;
}

}  // namespace

UnlockController::UnlockController(DeviceRegistry& manager, std::vector<ZIVDevice*> selected,
                                   StartOrWake startOrWake)
    : manager_(manager), selected_(std::move(selected)), startOrWake_(std::move(startOrWake)) {
  if (!startOrWake_) {
    startOrWake_ = [&manager](ZIVDevice& device) { startOrWakeDeviceThread(device, manager); };
  }
}

bool UnlockController::mayOpen(MessageSink& messages) const {
  if (sharesAnAddress(selected_)) {
    messages.warning(stringResource(StringId::unlockDuplicateIp));
    return false;
  }
  const bool oneLoggedIn =
      std::any_of(selected_.begin(), selected_.end(), [](const ZIVDevice* device) { return device->loginState == 1; });
  if (selected_.size() > 1 && oneLoggedIn) {
    messages.warning(stringResource(StringId::alreadyUnlocked));
    return false;
  }
  return true;
}

ProcessController UnlockController::ok(const std::string& password) {
  waitList_.clear();
  for (ZIVDevice* device : selected_) {
    device->password = password;  // the user name stays "admin"
    // Before the hello: the challenge handler prefers the last good
    // password, and a running loop may answer the hello at once.
    manager_.lastGoodPasswords.erase(device->macAddr);
    ensureChannel(*device, manager_);
    sendHello(*device);
    startOrWake_(*device);
    waitList_.push_back(device);
  }
  return ProcessController::forUnlocks(waitList_, kWaitTicks);
}
