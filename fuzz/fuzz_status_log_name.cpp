// Any bytes as the MAC text and address text a device reports, split at the
// first NUL or line break: the status log's file name is made only of the
// parsed MAC and address, so no text can lead it out of its folder.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "management/StatusLog.h"

namespace {
bool isUpperHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); }

// "a-b-c-d": four numbers 0..255 without leading zeros.
bool isDashedAddress(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    const std::size_t end = part == 3 ? text.size() : text.find('-');
    if (end == std::string_view::npos || end == 0 || end > 3) return false;
    const std::string_view number = text.substr(0, end);
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (number.size() > 1 && number[0] == '0') return false;
    if (std::stoi(std::string(number)) > 255) return false;
    text.remove_prefix(part == 3 ? end : end + 1);
  }
  return text.empty();
}

// "XX-XX-XX-XX-XX-XX_a-b-c-d.csv".
bool hasPromisedForm(const std::string& name) {
  if (name.size() < 17 + 1 + 7 + 4 || name.substr(17, 1) != "_" || !name.ends_with(".csv")) return false;
  for (std::size_t i = 0; i < 17; ++i) {
    if (i % 3 == 2 ? name[i] != '-' : !isUpperHex(name[i])) return false;
  }
  return isDashedAddress(std::string_view(name).substr(18, name.size() - 18 - 4));
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find_first_of(std::string_view("\0\n", 2));
  const std::string_view macText = bytes.substr(0, split);
  const std::string_view ipText = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

  const std::optional<std::string> name = statusLogFileName(macText, ipText);
  if (!name) return 0;
  if (name->find_first_of(std::string_view("/\0", 2)) != std::string::npos) __builtin_trap();
  if (*name == "." || *name == ".." || name->starts_with('.')) __builtin_trap();
  if (!hasPromisedForm(*name)) __builtin_trap();
  // Nothing is made up: the name spells the texts given, ":" read as "-".
  std::string mac = upper(std::string(macText));
  std::replace(mac.begin(), mac.end(), ':', '-');
  std::string ip(ipText);
  std::replace(ip.begin(), ip.end(), '.', '-');
  if (*name != mac + "_" + ip + ".csv") __builtin_trap();
  return 0;
}
