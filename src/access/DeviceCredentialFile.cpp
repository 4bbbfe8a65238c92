/*
 * Stores device credentials as numbered sections ITEM1, ITEM2 and so on, each with ip, username,
 * mac and a scrambled pwd. Writing checks each entry, scrambles its password, builds the document
 * and replaces the file as a whole; reading walks the sections in number order and leaves checking
 * and unscrambling to the caller. Scrambling and unscrambling both call scramble() with the same
 * key and utility password.
 */
#include "access/DeviceCredentialFile.h"

#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/IniDocument.h"
#include "platform/Ipv4Text.h"

namespace {

// Numbers start at 1; loading stops at the first number without a section, so numbering must have
// no gaps.
std::string sectionName(std::size_t number) { return "ITEM" + std::to_string(number); }

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool isStorableCredentialEntry(const DeviceCredentialEntry& entry) {
  const bool defaultEntry = entry.mac == kDefaultEntryMac;
  // Example: "00-1A-2B-3C-4D-5E" with a valid IPv4 address and user "admin" is storable; any other
  // user name makes the whole list fail to write.
  return (defaultEntry || isMacText(entry.mac)) && (entry.ip == kDefaultEntryIp || isIpv4Text(entry.ip)) &&
         entry.userName == "admin" && entry.password.size() <= kScrambleMaxLength;
}

bool isMacText(const std::string& text) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dashes at positions 2, 5, 8, 11 and 14; the other twelve characters must be upper-case hex,
    // so lower case or colons fail.
    const bool separator = i % 3 == 2;
    if (separator ? text[i] != '-' : !isUpperHex(text[i])) return false;
  }
  return true;
}

bool isIpv4Text(const std::string& text) {
  // Leading zeros are accepted and read as decimal.
  return platform::parseIpv4(text, platform::LeadingZeros::readAsDecimal).has_value();
}

std::optional<std::vector<StoredCredentialSection>> loadCredentialSections(const std::filesystem::path& file) {
  std::vector<StoredCredentialSection> sections;
  platform::IniDocument document;
  switch (document.load(file)) {
    case platform::IniDocument::LoadStatus::absent:
      // A missing file is an empty list, not an error; only an unreadable file gives nullopt.
      return sections;
    case platform::IniDocument::LoadStatus::unreadable:
      return std::nullopt;
    case platform::IniDocument::LoadStatus::loaded:
      break;
  }
  for (std::size_t number = 1; document.hasSection(sectionName(number)); ++number) {
    const std::string section = sectionName(number);
    sections.push_back({document.value(section, "ip"), document.value(section, "username"),
                        document.value(section, "mac"), document.value(section, "pwd")});
  }
  return sections;
}

std::vector<StoredCredentialSection> readCredentialSections(const std::filesystem::path& file) {
  // Callers of this form can't tell an unreadable file from an empty one.
  return loadCredentialSections(file).value_or(std::vector<StoredCredentialSection>{});
}

std::optional<std::string> scrambleDevicePassword(const ScramblingKey& key, const std::string& utilityPassword,
                                                  const std::string& password) {
  if (utilityPassword.size() > kScrambleMaxLength || password.size() > kScrambleMaxLength) return std::nullopt;
  // An empty data text would select the other mode of the scrambler.
  if (password.empty()) return std::string();
  std::array<std::uint8_t, 40> output{};
  scramble(key, bytesOf(utilityPassword), output, bytesOf(password));
  // Only as many output bytes as the password has are encoded, so a 6-character password stores 6
  // encoded bytes.
  return encodeDecimalTriplets(std::span<const std::uint8_t>(output.data(), password.size()));
}

std::optional<std::string> unscrambleDevicePassword(const ScramblingKey& key, const std::string& utilityPassword,
                                                    const std::string& pwdText) {
  if (utilityPassword.size() > kScrambleMaxLength) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> stored = decodeDecimalTriplets(pwdText);
  if (!stored) return std::nullopt;
  // Mirrors the empty-password case of scrambleDevicePassword().
  if (stored->empty()) return std::string();
  std::array<std::uint8_t, 40> output{};
  scramble(key, bytesOf(utilityPassword), output, *stored);
  const char* text = reinterpret_cast<const char*>(output.data());
  // The output starts zeroed, so the password ends at the first zero byte and is never longer than
  // kScrambleMaxLength.
  return std::string(text, ::strnlen(text, kScrambleMaxLength));
}

std::optional<std::string> formatCredentialEntries(const ScramblingKey& key, const std::string& utilityPassword,
                                                   const std::vector<DeviceCredentialEntry>& entries) {
  platform::IniDocument document;
  std::size_t number = 0;
  for (const DeviceCredentialEntry& entry : entries) {
    // One bad entry rejects the whole list, so no partial file is produced.
    if (!isStorableCredentialEntry(entry)) return std::nullopt;
    const std::optional<std::string> pwd = scrambleDevicePassword(key, utilityPassword, entry.password);
    if (!pwd) return std::nullopt;
    const std::string section = sectionName(++number);
    if (!document.setValue(section, "ip", entry.ip) || !document.setValue(section, "username", entry.userName) ||
        !document.setValue(section, "mac", entry.mac) || !document.setValue(section, "pwd", *pwd)) {
      return std::nullopt;
    }
  }
  platform::ResultOf<std::string> text = document.format();
  if (!text) return std::nullopt;
  return std::move(text).value();
}

CredentialWriteStatus writeCredentialEntries(const std::filesystem::path& file, const ScramblingKey& key,
                                             const std::string& utilityPassword,
                                             const std::vector<DeviceCredentialEntry>& entries) {
  const std::optional<std::string> text = formatCredentialEntries(key, utilityPassword, entries);
  // rejected means nothing was written; replaceFailed means the file couldn't be replaced.
  if (!text) return CredentialWriteStatus::rejected;
  return platform::replaceFileContents(file, *text) ? CredentialWriteStatus::written
                                                    : CredentialWriteStatus::replaceFailed;
}
