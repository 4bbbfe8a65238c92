#pragma once

// custom.dat: the device passwords by MAC text, one INI section "ITEM<k>"
// per entry numbered from 1, with the keys "ip", "username", "mac" and
// "pwd". A password is stored scrambled (mode B, the utility password as the
// mixing text) and written as decimal triplets.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "access/Scrambler.h"

inline constexpr char kDeviceCredentialFileName[] = "custom.dat";
inline constexpr char kDefaultEntryMac[] = "*";
inline constexpr char kDefaultEntryIp[] = "Default";

// One section as it stands in the file: a key that is absent is none.
struct StoredCredentialSection {
  std::optional<std::string> ip;
  std::optional<std::string> userName;
  std::optional<std::string> mac;
  std::optional<std::string> pwd;
};

// One entry as the program writes it.
struct DeviceCredentialEntry {
  std::string ip;
  std::string userName = "admin";
  std::string mac;
  std::string password;  // clear text, 0 to 32 bytes
};

enum class CredentialWriteStatus {
  written,
  rejected,       // an entry that could break the file or cannot be stored; nothing written
  replaceFailed,  // the old file could not be replaced; it is unchanged
};

// "XX-XX-XX-XX-XX-XX", upper-case hex.
bool isMacText(const std::string& text);
// Dotted IPv4 text, four numbers 0 to 255; leading zeros that files written
// before may hold are read as decimal.
bool isIpv4Text(const std::string& text);

// Whether the entry can be written: MAC text or "*", IPv4 text or "Default",
// user "admin", a password of at most 32 bytes.
bool isStorableCredentialEntry(const DeviceCredentialEntry& entry);

// The sections ITEM1, ITEM2, ... up to the first that does not exist. An
// absent or unreadable file gives none.
std::vector<StoredCredentialSection> readCredentialSections(const std::filesystem::path& file);
// The same, but none when the file exists and cannot be read (an absent
// file gives no sections).
std::optional<std::vector<StoredCredentialSection>> loadCredentialSections(const std::filesystem::path& file);

// The password scrambled under `utilityPassword` as triplet text; none when
// either text is longer than 32 bytes.
std::optional<std::string> scrambleDevicePassword(const ScramblingKey& key, const std::string& utilityPassword,
                                                  const std::string& password);
// The clear password of a stored "pwd" text, ended by its first zero byte;
// none when the text is malformed or the utility password is too long.
std::optional<std::string> unscrambleDevicePassword(const ScramblingKey& key, const std::string& utilityPassword,
                                                    const std::string& pwdText);

// The text of a file holding `entries` as sections 1, 2, ...; none when an
// entry cannot be stored (the checks of writeCredentialEntries).
std::optional<std::string> formatCredentialEntries(const ScramblingKey& key, const std::string& utilityPassword,
                                                   const std::vector<DeviceCredentialEntry>& entries);

// Writes `entries` as sections 1, 2, ... in place of the old file. Every
// entry is checked first (MAC text or "*", IPv4 text or "Default", a
// password of at most 32 bytes); one bad entry writes nothing.
CredentialWriteStatus writeCredentialEntries(const std::filesystem::path& file, const ScramblingKey& key,
                                             const std::string& utilityPassword,
                                             const std::vector<DeviceCredentialEntry>& entries);
