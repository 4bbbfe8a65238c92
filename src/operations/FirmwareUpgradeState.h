#pragma once

// The running firmware upgrade: the file, its size and the devices of the
// upgrade list. While it lives it is the registry's upgrade host, so that a
// device granting its data port starts its transfer of this file.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "device/FirmwareReplyHandlers.h"

class DeviceRegistry;
class ZIVDevice;

class FirmwareUpgradeState : public FirmwareUpgradeHost {
 public:
  explicit FirmwareUpgradeState(DeviceRegistry& registry);
  ~FirmwareUpgradeState();
  FirmwareUpgradeState(const FirmwareUpgradeState&) = delete;
  FirmwareUpgradeState& operator=(const FirmwareUpgradeState&) = delete;

  // Set before the first upgrade request goes out and left alone while
  // transfers run.
  std::atomic<std::uint32_t> firmwareSize{0};
  std::string firmwarePath;
  // The devices the upgrade window works on; the front end fills it.
  std::vector<ZIVDevice*> upgradeList;
  std::mutex upgradeListLock;  // upgradeList

  std::uint32_t upgradeFileSize() const override { return firmwareSize; }
  void startFirmwareTransfer(ZIVDevice& record) override;

 private:
  DeviceRegistry& registry_;
};
