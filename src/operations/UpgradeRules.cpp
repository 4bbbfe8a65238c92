/*
 * Holds the upgrade window's rules as free functions with no state of their own. They turn a state
 * snapshot into a "Status" text, decide which states are final, when "Reboot" is enabled, and
 * which checks survive a click on the list.
 */
#include "operations/UpgradeRules.h"

#include <algorithm>

#include "common/StringTable.h"

namespace {

std::string percentText(const char* prefix, std::uint64_t percent) { return prefix + std::to_string(percent) + "%"; }

}  // namespace

std::optional<std::string> upgradeStatusText(const UpgradeSnapshot& device) {
  using namespace UpgradeState;
  switch (device.state) {
    case fileNotFound: return stringResource(StringId::firmwareFileNotFound);
    case waitingForPort: return stringResource(StringId::pleaseWait);
    case uploadTimeout: return stringResource(StringId::uploadTimeout);
    case upgradeTimeout: return stringResource(StringId::upgradeTimeout);
    case requestRefused: return stringResource(StringId::disableUpload);
    case transmitting:
      // A zero size gives no text, so the row keeps its previous status and there is no division
      // by zero.
      if (device.firmwareSize == 0) return std::nullopt;
      // 64 bits: bytesSent × 100 overflows 32 bits beyond 42 MB.
      return percentText("Transmit: ", std::uint64_t{device.bytesSent} * 100 / device.firmwareSize);
    case fileSent: return std::string("Transmit: 100%");
    case writing: return percentText("Upgrading: ", device.progress);
    case succeeded: return std::string("OK");
    case 12: return stringResource(StringId::fileLengthFieldError);
    case 13: return stringResource(StringId::fileFormatError2106);
    case 14: return stringResource(StringId::fileFormatError2107);
    case 15: return stringResource(StringId::versionFieldError);
    case 16: return stringResource(StringId::collisionError);
    case 17: return stringResource(StringId::firmwareUpgradeFailed);
    case connectionBroken: return stringResource(StringId::connectionTerminated);
    case connectFailed: return stringResource(StringId::dataConnectionNotOpened);
    // Unlisted states give no text, so showState keeps the row's status.
    default: return std::nullopt;
  }
}

bool upgradeStateFinal(std::uint8_t state) {
  using namespace UpgradeState;
  switch (state) {
    case fileNotFound:
    case uploadTimeout:
    case upgradeTimeout:
    case requestRefused:
    case connectionBroken:
    case connectFailed:
    case cancelled:
      return true;
    default:
      // Besides the listed states, only those from succeeded up to 17 inclusive are final.
      return state >= succeeded && state <= 17;
  }
}

bool rebootEnabled(const std::vector<UpgradeItemState>& items) {
  using namespace UpgradeState;
  const bool busy = std::any_of(items.begin(), items.end(), [](const UpgradeItemState& item) {
    return item.state == transmitting || item.state == writing;
  });
  const bool checkedSuccess = std::any_of(items.begin(), items.end(), [](const UpgradeItemState& item) {
    return item.state == succeeded && item.checked;
  });
  // Reboot needs at least one checked, succeeded item and none transmitting or writing, so an
  // empty list gives false.
  return !busy && checkedSuccess;
}

bool keepsCheck(const UpgradeItemState& item) { return item.checked && item.state == UpgradeState::succeeded; }
