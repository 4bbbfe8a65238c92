/*
 * Loads the device password list into memory, gives each found device its login password, and
 * reads the list back when the utility password changes. loadDeviceCredentials fills the map and
 * default in a DeviceCredentials, which resolvedDevicePassword and resolveDevicePasswords only
 * read, so it must run before them. readCredentialsToCarry reads the file on its own under the old
 * password and sorts each section into an entry to rewrite or a line saying why it is dropped.
 */
#include "access/DeviceCredentials.h"

#include <optional>
#include <system_error>
#include <vector>

void loadDeviceCredentials(const std::filesystem::path& file, const ScramblingKey& key,
                           const std::string& utilityPassword, DeviceCredentials& credentials) {
  // Only the map is cleared; defaultDevicePassword keeps its current value unless a "*" section
  // sets it again.
  credentials.devicePasswords.clear();
  for (const StoredCredentialSection& section : readCredentialSections(file)) {
    // A section without "mac", or with "-1", ends the list: later sections are not read even when
    // they exist.
    if (!section.mac || *section.mac == "-1") break;
    const std::string& mac = *section.mac;
    // A malformed MAC skips just this section, and reading goes on with the next one.
    if (mac != kDefaultEntryMac && !isMacText(mac)) continue;
    const std::optional<std::string> password =
        unscrambleDevicePassword(key, utilityPassword, section.pwd.value_or(""));
    if (!password) continue;
    // A later section with the same MAC overwrites the earlier password.
    credentials.devicePasswords[mac] = *password;
    if (mac == kDefaultEntryMac) credentials.defaultDevicePassword = *password;
  }
}

std::string resolvedDevicePassword(const std::string& macText, const DeviceCredentials& credentials,
                                   bool searchOnly) {
  // In a search-only start every device gets the empty password, whatever the list holds.
  if (searchOnly) return {};
  const auto found = credentials.devicePasswords.find(macText);
  // An empty stored password counts as absent: with {"00-90-E8-00-00-01": ""} and default "abc",
  // that device gets "abc".
  const bool stored = found != credentials.devicePasswords.end() && !found->second.empty();
  return stored ? found->second : credentials.defaultDevicePassword;
}

void resolveDevicePasswords(DeviceTable& table, const DeviceCredentials& credentials, bool searchOnly) {
  for (auto& [mac, record] : table) record->password = resolvedDevicePassword(mac, credentials, searchOnly);
}

CarriedCredentials readCredentialsToCarry(const std::filesystem::path& file, const ScramblingKey& key,
                                          const std::string& oldPassword) {
  CarriedCredentials carried;
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as an existing file and is
  // then loaded.
  carried.fileExists = std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found;
  if (!carried.fileExists) return carried;
  const std::optional<std::vector<StoredCredentialSection>> sections = loadCredentialSections(file);
  if (!sections) {
    carried.readable = false;
    return carried;
  }
  // Unlike loadDeviceCredentials, a missing MAC does not stop the walk: each section is either
  // kept or named in notCarried.
  for (std::size_t index = 0; index < sections->size(); ++index) {
    const StoredCredentialSection& section = (*sections)[index];
    const std::string mac = section.mac.value_or("");
    const std::optional<std::string> password = unscrambleDevicePassword(key, oldPassword, section.pwd.value_or(""));
    // The user name is always written as "admin", whatever was stored; an absent "ip" becomes ""
    // and fails the address check below.
    const DeviceCredentialEntry entry{section.ip.value_or(""), "admin", mac, password.value_or("")};
    std::string why;
    // The checks run in order and only the first failure is reported; index + 1 matches the file's
    // ITEM numbering, e.g. "ITEM1: it has no MAC address".
    if (mac.empty()) {
      why = "it has no MAC address";
    } else if (mac != kDefaultEntryMac && !isMacText(mac)) {
      why = "its MAC address is not valid";
    } else if (entry.ip != kDefaultEntryIp && !isIpv4Text(entry.ip)) {
      why = "its address '" + entry.ip + "' is not valid";
    } else if (!password) {
      why = "its stored password cannot be read";
    }
    if (why.empty()) {
      carried.entries.push_back(entry);
    } else {
      carried.notCarried.push_back("ITEM" + std::to_string(index + 1) + (mac.empty() ? "" : " (" + mac + ")") +
                                   ": " + why);
    }
  }
  return carried;
}
