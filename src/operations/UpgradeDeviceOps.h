#pragma once

// What the upgrade window asks of the devices: the upgrade commands on each
// record's channel, the time-out check, the reboot and the release of the
// channels. The program's own goes to the records' channels and device
// threads; tests stand in for the devices with one of their own.

#include <cstdint>

class ZIVDevice;

class UpgradeDeviceOps {
 public:
  virtual ~UpgradeDeviceOps() = default;

  // The record's channel stays open and its device thread connects and runs.
  virtual void connect(ZIVDevice& record) = 0;
  virtual void requestUpgrade(ZIVDevice& record, std::uint32_t firmwareSize) = 0;
  virtual void querySize(ZIVDevice& record) = 0;
  virtual void queryProgress(ZIVDevice& record) = 0;
  // The record's outstanding size, start and progress requests that took
  // too long set their time-out states.
  virtual void checkTimeouts(ZIVDevice& record) = 0;
  // REBOOT with keepOpen cleared, and the device thread runs it.
  virtual void reboot(ZIVDevice& record) = 0;
  // Every device of the table: keepOpen cleared and the channel stopped.
  virtual void releaseAll() = 0;
};
