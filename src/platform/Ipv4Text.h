#pragma once

// Dotted IPv4 text and its 32-bit value (host order).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class LeadingZeros {
  // Every accepted text is also the canonical one and means exactly one
  // address (no octal reading of "010"), as inet_pton has it.
  refused,
  // Parts such as "010" read as decimal; only for texts this program stored
  // before it was strict, so that such a file keeps loading.
  readAsDecimal,
};

// Four decimal parts 0..255 of one to three digits, without signs or spaces.
std::optional<std::uint32_t> parseIpv4(std::string_view text, LeadingZeros leadingZeros = LeadingZeros::refused);

std::string formatIpv4(std::uint32_t address);

}  // namespace platform
