#include "app/AppSettings.h"

#include "device/DeviceSettings.h"
#include "platform/SettingsStore.h"

namespace {

void takeIfPresent(const platform::SettingsStore& store, const char* name, int& value) {
  if (const auto stored = store.readInteger(name)) value = *stored;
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
  protocolTimeoutSeconds = store.readInteger(kProtocolTimeoutName).value_or(kProtocolTimeoutWhenMissing);
  store.close();
  return true;
}

bool AppSettings::readSearchOnStart(platform::SettingsStore& store) {
  if (!store.openForReading()) return false;
  const bool searchOnStart = store.readBool(kSearchOnStartName).value_or(false);
  store.close();
  return searchOnStart;
}

void AppSettings::apply(DeviceSettings& target) const {
  target.connectTimeoutSeconds = connectionTimeoutSeconds;
  target.protocolTimeoutSeconds = protocolTimeoutSeconds;
  target.upgradeTimeoutSeconds = upgradeTimeoutSeconds;
}
