#pragma once

// The device credential list in memory and the rule that gives each found
// device its login password. Loaded only in a management start; read by the
// login pass after it has been loaded.

#include <filesystem>
#include <map>
#include <string>

#include "access/DeviceCredentialFile.h"
#include "access/Scrambler.h"
#include "discovery/SearchManager.h"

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

// Sets every record's password: empty in a search-only start; else the
// stored non-empty password of its MAC, or the default one.
void resolveDevicePasswords(DeviceTable& table, const DeviceCredentials& credentials, bool searchOnly);

// Rewrites `file` from `oldPassword` to `newPassword` after the utility
// password changed, keeping every entry's ip, MAC and password. A missing
// file stays missing.
CredentialWriteStatus rescrambleDeviceCredentials(const std::filesystem::path& file, const ScramblingKey& key,
                                                  const std::string& oldPassword, const std::string& newPassword);
