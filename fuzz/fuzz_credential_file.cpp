// Any bytes as the device password list (custom.dat), read from a memory
// file: a readable file gives the same sections to both readers, every text
// read is one line's, and the entries a new utility password carries over
// are written so that they read back as they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryFile.h"
#include "access/DeviceCredentialFile.h"

namespace {
bool sameSections(const std::vector<StoredCredentialSection>& a, const std::vector<StoredCredentialSection>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.ip == y.ip && x.userName == y.userName && x.mac == y.mac && x.pwd == y.pwd;
  });
}

bool isOneLine(const std::optional<std::string>& text) {
  return !text || text->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::optional<std::vector<StoredCredentialSection>> sectionsOf(std::string_view bytes) {
  const MemoryFile file(bytes);
  return loadCredentialSections(file.path());
}

constexpr ScramblingKey kKey = {0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xf0, 0x6b, 0x18, 0xad, 0x74,
                                0x0e, 0xb9, 0x63, 0x2f, 0xd8, 0x41, 0x9c, 0x05, 0x7a, 0xe6, 0x33,
                                0xc2, 0x58, 0x8f, 0x10, 0x6d, 0xa4, 0x27, 0xfb, 0x99, 0x4e};
const std::string kUtilityPassword = "admin";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<StoredCredentialSection> read;
  std::optional<std::vector<StoredCredentialSection>> loaded;
  {
    const MemoryFile file(bytes);
    read = readCredentialSections(file.path());
    loaded = loadCredentialSections(file.path());
  }
  // A file that exists and can be read: both readers give its sections.
  if (!loaded || !sameSections(read, *loaded)) __builtin_trap();
  // Each section needs its own "[ITEMk]" line.
  if (read.size() > static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '['))) __builtin_trap();

  std::vector<DeviceCredentialEntry> carried;
  for (const StoredCredentialSection& section : read) {
    if (!isOneLine(section.ip) || !isOneLine(section.userName) || !isOneLine(section.mac) || !isOneLine(section.pwd)) {
      __builtin_trap();
    }
    const std::optional<std::string> password =
        unscrambleDevicePassword(kKey, kUtilityPassword, section.pwd.value_or(""));
    if (password && password->size() > kScrambleMaxLength) __builtin_trap();
    DeviceCredentialEntry entry{section.ip.value_or(""), "admin", section.mac.value_or(""), password.value_or("")};
    if (password && isStorableCredentialEntry(entry)) carried.push_back(std::move(entry));
  }

  // Written under another utility password, read back: the same entries.
  const std::string newPassword = "new password";
  const std::optional<std::string> text = formatCredentialEntries(kKey, newPassword, carried);
  if (!text) __builtin_trap();
  const auto again = sectionsOf(*text);
  if (!again || again->size() != carried.size()) __builtin_trap();
  for (std::size_t i = 0; i < carried.size(); ++i) {
    const StoredCredentialSection& section = (*again)[i];
    if (section.ip != carried[i].ip || section.userName != "admin" || section.mac != carried[i].mac) __builtin_trap();
    if (unscrambleDevicePassword(kKey, newPassword, section.pwd.value_or("")) != carried[i].password) {
      __builtin_trap();
    }
  }
  return 0;
}
