#pragma once

// The upgrade window's logic, without the window: the list of the devices
// of the upgrade's upgradeList with their "Status", at most ten transfers
// at a time, the "Reboot" and "Cancel" endings. The window calls show()
// once, tick() on its timer (at timerIntervalMs()), click() for a click on
// the list, and reboot() / cancel() for its buttons; the command line does
// the same from its loop.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "operations/UpgradeRules.h"

class MessageSink;
class DeviceRegistry;
class FirmwareUpgradeState;
class UpgradeDeviceOps;
class ZIVDevice;

struct UpgradeRow {
  ZIVDevice* record = nullptr;  // borrowed from the main table
  std::string number;           // "1", "2", ...
  std::string modelName;
  std::string deviceIp;
  std::string macAddr;
  std::string status;
  bool checked = false;
  // Its UPGRADE_REQUEST went out and the answer has not moved it on yet.
  bool requested = false;
  int requestTick = 0;  // the tick of the last request
  bool sizeAskedAtOnce = false;  // by askSentFilesNow()
  std::uint8_t state = 0;  // as read at the last tick
};

class UpgradeController {
 public:
  static constexpr int kMostTransfers = 10;
  static constexpr int kTimerIntervalMs = 1000;
  // Once a device writes its firmware the window asks less often.
  static constexpr int kWritingIntervalMs = 3000;

  // The upgrade's upgradeList names the devices; `ops` reaches them. All
  // must outlive the controller.
  UpgradeController(DeviceRegistry& manager, FirmwareUpgradeState& upgrade, std::string firmwarePath,
                    UpgradeDeviceOps& ops);

  // Fills the list, connects every device, sets firmwareSize and
  // firmwarePath, puts every device in state 3 and requests the first ten.
  // A file that cannot be read or does not fit the 32-bit size field is
  // refused with a warning before anything is sent (false; the window
  // does not open).
  bool show(MessageSink& messages);
  // One timer tick: time-out checks, the next queries, the "Status" texts,
  // the "Reboot" rule, and requests for waiting devices while fewer than
  // ten transfers run.
  void tick();
  // A click or double click on the list: only devices that succeeded stay checked.
  void click();
  // The user sets or clears an item's check box.
  void setChecked(std::size_t row, bool checked);

  // "Reboot": asks "Confirm to Reboot?"; Yes reboots the checked devices
  // and ends the window with OK.
  void reboot(MessageSink& messages);
  void rebootChecked();
  // "Cancel" or closing the window: asks "Are you sure you want to
  // cancel?"; Yes cancels every device (transfers stop after their current
  // chunk), releases every channel and ends the window with Cancel.
  void cancel(MessageSink& messages);
  void cancelAll();

  const std::vector<UpgradeRow>& rows() const { return rows_; }
  bool rebootEnabled() const { return rebootEnabled_; }
  int timerIntervalMs() const { return intervalMs_; }
  // Between ticks, for a caller that looks more often than the timer: the
  // first size query of each file that has just been sent goes out now,
  // not at the next fourth tick, and the row shows it. Later ones keep the
  // ticks.
  void askSentFilesNow();
  bool timerRunning() const { return timerRunning_; }
  int ticks() const { return ticks_; }
  std::uint32_t firmwareSize() const { return firmwareSize_; }
  // The window's result: true OK (after "Reboot"), false Cancel; none while open.
  std::optional<bool> result() const { return result_; }
  // Every device has reached a state that no longer changes.
  bool allFinal() const;
  // Devices starting or sending their transfer, and those whose request
  // went out less than requestRetryTicks() ago: never more than ten.
  int inFlight() const;
  // A request unanswered this long (a device that could not be reached, a
  // lost request) is sent again, and holds no place meanwhile: con_t + 1.
  int requestRetryTicks() const;

 private:
  void requestUpgrade(UpgradeRow& row);
  void showState(UpgradeRow& row, const UpgradeSnapshot& snapshot);
  void schedule();
  bool holdsTransferSlot(const UpgradeRow& row) const;
  bool requestIsStale(const UpgradeRow& row) const;
  std::vector<UpgradeItemState> itemStates() const;

  DeviceRegistry& manager_;
  FirmwareUpgradeState& upgrade_;
  std::string firmwarePath_;
  UpgradeDeviceOps& ops_;
  std::vector<UpgradeRow> rows_;
  std::uint32_t firmwareSize_ = 0;
  bool rebootEnabled_ = false;
  int intervalMs_ = kTimerIntervalMs;
  bool timerRunning_ = false;
  int ticks_ = 0;
  std::optional<bool> result_;
};
