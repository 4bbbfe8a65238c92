#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;

// The RFC 1321 digest of `bytes`.
Md5Digest md5(std::span<const std::uint8_t> bytes);

}  // namespace platform
