#pragma once

// The upgrade window's pure rules: the "Status" text of each upgrade state,
// when "Reboot" may be pressed, and which check boxes a click leaves set.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/FirmwareUpgrade.h"


// What one device's upgrade fields held at a tick.
struct UpgradeSnapshot {
  std::uint8_t state = 0;
  std::uint32_t bytesSent = 0;
  std::uint32_t firmwareSize = 0;
  std::uint16_t progress = 0;
};

// The "Status" text for the snapshot; none when the cell keeps what it
// shows (about to start, cancelled, and a transfer of an empty file, which
// never shows percentages). A data connection that failed to open says so
// rather than leaving "Please wait....".
std::optional<std::string> upgradeStatusText(const UpgradeSnapshot& device);

// Final for this run of the window: nothing will change the state again.
bool upgradeStateFinal(std::uint8_t state);

// One list item as the rules see it.
struct UpgradeItemState {
  std::uint8_t state = 0;
  bool checked = false;
};

// "Reboot" is enabled exactly when no device transmits or writes, and a
// device that succeeded is checked.
bool rebootEnabled(const std::vector<UpgradeItemState>& items);

// After a click on the list: only devices that succeeded may stay checked.
bool keepsCheck(const UpgradeItemState& item);
