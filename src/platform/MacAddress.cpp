/*
 * Converts six-byte hardware addresses to and from dash-separated hex text, and tells unicast
 * addresses from group or all-zero ones.
 */
#include "platform/MacAddress.h"

#include <cstdio>

namespace platform {

std::string formatMacText(const MacAddress& mac) {
  // Seventeen characters plus the terminating NUL: six two-digit pairs and five dashes.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::optional<MacAddress> parseMacText(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < 6; ++i) {
    // Each byte takes three characters, two hex digits and a dash, so byte i starts at 3*i; the
    // last byte has no dash after it, which the size check of 17 already accounts for.
    const std::size_t at = i * 3;
    const int high = hexValue(text[at]);
    const int low = hexValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    if (i < 5 && text[at + 2] != '-') return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

bool isUnicastMac(const MacAddress& mac) {
  bool allZero = true;
  for (std::uint8_t byte : mac) allZero = allZero && byte == 0;
  return !allZero && (mac[0] & 0x01) == 0;  // the group bit covers broadcast and multicast
}

}  // namespace platform
