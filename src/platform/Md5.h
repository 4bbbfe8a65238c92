#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;

// The RFC 1321 digest of `bytes`.
Md5Digest md5(std::span<const std::uint8_t> bytes);

// The digest of `bytes` as 32 lower-case hex digits, as the devices' web
// login and the tests' file checks write it.
std::string md5Hex(std::span<const std::uint8_t> bytes);
std::string md5Hex(std::string_view text);

}  // namespace platform
