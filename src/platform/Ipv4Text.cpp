/*
 * Converts dotted IPv4 text to a host-order 32-bit value and back, reading four dot-separated
 * decimal parts in one pass over the text.
 */
#include "platform/Ipv4Text.h"

#include <charconv>

namespace platform {

std::optional<std::uint32_t> parseIpv4(std::string_view text, LeadingZeros leadingZeros) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    // The scan stops after four digits, so an overlong run such as "0001" is seen as four digits
    // and refused instead of being scanned to its end.
    const std::size_t start = at;
    while (at < text.size() && at - start < 4 && text[at] >= '0' && text[at] <= '9') ++at;
    const std::size_t digits = at - start;
    if (digits == 0 || digits > 3) return std::nullopt;
    if (digits > 1 && text[start] == '0' && leadingZeros == LeadingZeros::refused) return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data() + start, text.data() + at, value);
    if (value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  // Anything after the fourth part, such as a fifth dot or a trailing space, fails the whole text.
  if (at != text.size()) return std::nullopt;
  return address;
}

std::string formatIpv4(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

}  // namespace platform
