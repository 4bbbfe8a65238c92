#pragma once

// The upgrade window's requests as the program makes them: on each
// record's command channel, run by its device thread.

#include "operations/UpgradeDeviceOps.h"

class DeviceRegistry;

class ChannelUpgradeOps : public UpgradeDeviceOps {
 public:
  explicit ChannelUpgradeOps(DeviceRegistry& manager) : manager_(manager) {}

  void connect(ZIVDevice& record) override;
  void requestUpgrade(ZIVDevice& record, std::uint32_t firmwareSize) override;
  void querySize(ZIVDevice& record) override;
  void queryProgress(ZIVDevice& record) override;
  void checkTimeouts(ZIVDevice& record) override;
  void reboot(ZIVDevice& record) override;
  void releaseAll() override;

 private:
  DeviceRegistry& manager_;
};
