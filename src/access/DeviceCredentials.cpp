#include "access/DeviceCredentials.h"

#include <optional>
#include <vector>

void loadDeviceCredentials(const std::filesystem::path& file, const ScramblingKey& key,
                           const std::string& utilityPassword, DeviceCredentials& credentials) {
  credentials.devicePasswords.clear();
  for (const StoredCredentialSection& section : readCredentialSections(file)) {
    if (!section.mac || *section.mac == "-1") break;
    const std::string& mac = *section.mac;
    if (mac != kDefaultEntryMac && !isMacText(mac)) continue;
    const std::optional<std::string> password =
        unscrambleDevicePassword(key, utilityPassword, section.pwd.value_or(""));
    if (!password) continue;
    credentials.devicePasswords[mac] = *password;
    if (mac == kDefaultEntryMac) credentials.defaultDevicePassword = *password;
  }
}

void resolveDevicePasswords(DeviceTable& table, const DeviceCredentials& credentials, bool searchOnly) {
  for (auto& [mac, record] : table) {
    if (searchOnly) {
      record->password.clear();
      continue;
    }
    const auto found = credentials.devicePasswords.find(mac);
    const bool stored = found != credentials.devicePasswords.end() && !found->second.empty();
    record->password = stored ? found->second : credentials.defaultDevicePassword;
  }
}

CredentialWriteStatus rescrambleDeviceCredentials(const std::filesystem::path& file, const ScramblingKey& key,
                                                  const std::string& oldPassword, const std::string& newPassword) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return CredentialWriteStatus::written;
  std::vector<DeviceCredentialEntry> entries;
  for (const StoredCredentialSection& section : readCredentialSections(file)) {
    if (section.mac.value_or("").empty()) break;
    const std::optional<std::string> password = unscrambleDevicePassword(key, oldPassword, section.pwd.value_or(""));
    DeviceCredentialEntry entry{section.ip.value_or(""), "admin", *section.mac, password.value_or("")};
    // An entry that cannot be read or stored now could not be read after the
    // change either; it must not keep the others from being rewritten.
    if (!password || !isStorableCredentialEntry(entry)) continue;
    entries.push_back(std::move(entry));
  }
  return writeCredentialEntries(file, key, newPassword, entries);
}
