#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A hardware address in binary, as it travels in message headers.
using MacAddress = std::array<std::uint8_t, 6>;

// "%02X-%02X-%02X-%02X-%02X-%02X": the key of every device table.
std::string formatMacText(const MacAddress& mac);

// Parses exactly the text formatMacText produces (upper- or lower-case hex).
std::optional<MacAddress> parseMacText(std::string_view text);

// A device's own address: not all zero, and not a group (broadcast or
// multicast) address, which a neighbour entry must never bind.
bool isUnicastMac(const MacAddress& mac);

}  // namespace platform
