#pragma once

// Dotted IPv4 text and its 32-bit value (host order).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Four decimal parts 0..255 without signs, spaces or leading zeros, so that
// every accepted text is also the canonical one and means exactly one
// address (no octal reading of "010").
std::optional<std::uint32_t> parseIpv4(std::string_view text);

std::string formatIpv4(std::uint32_t address);

}  // namespace platform
