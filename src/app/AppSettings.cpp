/*
 * Reads the program's settings from the store over the values already held, and copies the device
 * time-outs into DeviceSettings. A stored value replaces the current one only when it is present
 * and passes its check; otherwise the current value stays. The one exception is "protocol_t",
 * which falls back to 200. load and readSearchOnStart each open the store for reading and close it
 * before returning true or a value. When the open fails, load changes no field.
 */
#include "app/AppSettings.h"

#include "device/DeviceSettings.h"
#include "platform/SettingsStore.h"

namespace {

// An absent integer leaves value as it was. No range is checked here, so a stored negative count
// or interval is taken as it is.
void takeIfPresent(const platform::SettingsStore& store, const char* name, int& value) {
  if (const auto stored = store.readInteger(name)) value = *stored;
}

// Only 0 to 255 fit the byte: a stored 256 or -1 is dropped and the current byte stays.
void takeByteIfValid(const platform::SettingsStore& store, const char* name, std::uint8_t& value) {
  if (const auto stored = store.readInteger(name); stored && *stored >= 0 && *stored <= 255) {
    value = static_cast<std::uint8_t>(*stored);
  }
}

void takeXrd07Values(const platform::SettingsStore& store, Xrd07Settings& xrd07) {
  // A baud of 0 or below is ignored, so the line keeps its current speed instead of an unusable
  // one.
  if (const auto baud = store.readInteger(AppSettings::kXrd07BaudName); baud && *baud > 0) xrd07.line.baud = *baud;
  takeByteIfValid(store, AppSettings::kXrd07ResetAckFirstName, xrd07.resetAckFirst);
  takeByteIfValid(store, AppSettings::kXrd07ResetAckSecondName, xrd07.resetAckSecond);
  takeByteIfValid(store, AppSettings::kXrd07WriteAckName, xrd07.writeAck);
  // The accessory reads exactly five characters.
  if (auto unlock = store.readText(AppSettings::kXrd07UnlockName); unlock && unlock->size() == 5) {
    xrd07.unlockSequence = std::move(*unlock);
  }
}

}  // namespace

bool AppSettings::load(platform::SettingsStore& store) {
  if (!store.openForReading()) return false;
  takeIfPresent(store, kRetryCountName, retryCount);
  takeIfPresent(store, kRetryIntervalName, retryIntervalMs);
  takeIfPresent(store, kConnectionTimeoutName, connectionTimeoutSeconds);
  takeIfPresent(store, kUpgradeTimeoutName, upgradeTimeoutSeconds);
  if (auto text = store.readText(kWebUserName)) webUserName = std::move(*text);
  if (auto text = store.readText(kWebFormPasswordName)) webFormPassword = std::move(*text);
  // Out of range in either direction keeps the current deadline: a stored 0 or 3601 is dropped,
  // while 1 and 3600 are taken.
  if (const auto seconds = store.readInteger(kWebDeadlineName);
      seconds && *seconds >= 1 && *seconds <= kLongestWebDeadlineSeconds) {
    webDeadlineSeconds = *seconds;
  }
  takeXrd07Values(store, xrd07);
  if (const auto seconds = store.readInteger(kWatchIntervalName);
      seconds && *seconds >= 1 && *seconds <= kLongestWatchIntervalSeconds) {
    watchIntervalSeconds = *seconds;
  }
  // The comparison is exact and case-sensitive, so "On" or "yes" leaves hostEntries as it was.
  if (const auto text = store.readText(kHostEntriesName); text && (*text == "on" || *text == "off")) {
    hostEntries = *text == "on";
  }
  if (const auto text = store.readText(kHostEntryAllowName)) {
    // Text that does not parse as a network list keeps the networks already held.
    if (auto networks = platform::parseIpv4NetworkList(*text)) hostEntryAllow = std::move(*networks);
  }
  // A missing value resets the field to 200 on every load, so deleting "protocol_t" undoes an
  // earlier stored value. A present value has no range check, so a stored 0 is taken.
  protocolTimeoutSeconds = store.readInteger(kProtocolTimeoutName).value_or(kProtocolTimeoutWhenMissing);
  store.close();
  return true;
}

bool AppSettings::readSearchOnStart(platform::SettingsStore& store) {
  if (!store.openForReading()) return false;
  // The store is opened and closed here on its own, independent of load.
  const bool searchOnStart = store.readBool(kSearchOnStartName).value_or(false);
  store.close();
  return searchOnStart;
}

void AppSettings::apply(DeviceSettings& target) const {
  // Only these three time-outs reach the device side; the retry, web and watch values stay here.
  target.connectTimeoutSeconds = connectionTimeoutSeconds;
  target.protocolTimeoutSeconds = protocolTimeoutSeconds;
  target.upgradeTimeoutSeconds = upgradeTimeoutSeconds;
}
