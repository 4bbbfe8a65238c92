#pragma once

// The device credential list in memory and the rule that gives each found
// device its login password. Loaded only in a management start; read by the
// login pass after it has been loaded.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "access/DeviceCredentialFile.h"
#include "access/Scrambler.h"
#include "registry/DeviceRegistry.h"

struct DeviceCredentials {
  // MAC text -> clear password, in memory only.
  std::map<std::string, std::string> devicePasswords;
  // For any device without a non-empty entry; the "*" entry replaces it.
  std::string defaultDevicePassword = defaultDevicePasswordSetting;
};

// Reads `file` into `credentials`: sections up to the first without a "mac",
// each "pwd" unscrambled under `utilityPassword`; a later section with the
// same MAC wins. Sections with a malformed MAC or "pwd" are skipped. A
// missing file gives an empty list (the default password stays).
void loadDeviceCredentials(const std::filesystem::path& file, const ScramblingKey& key,
                           const std::string& utilityPassword, DeviceCredentials& credentials);

// The password of the device `macText` by the rule below.
std::string resolvedDevicePassword(const std::string& macText, const DeviceCredentials& credentials,
                                   bool searchOnly);
// Sets every record's password: empty in a search-only start; else the
// stored non-empty password of its MAC, or the default one.
void resolveDevicePasswords(DeviceTable& table, const DeviceCredentials& credentials, bool searchOnly);

// What a change of the utility password carries over from `file`: each
// entry read back under the old password, and for each section that cannot
// be carried, a line naming it and why.
struct CarriedCredentials {
  bool fileExists = false;
  bool readable = true;  // false: the file is there but cannot be read; nothing is carried
  std::vector<DeviceCredentialEntry> entries;
  std::vector<std::string> notCarried;  // "ITEM3 (00-90-E8-00-00-03): the stored password cannot be read"
};
CarriedCredentials readCredentialsToCarry(const std::filesystem::path& file, const ScramblingKey& key,
                                          const std::string& oldPassword);
