#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Fills `bytes` from the kernel's random source (getrandom, the same pool as
// /dev/urandom). False when the kernel could not give enough bytes.
bool fillRandomBytes(std::span<std::uint8_t> bytes);

}  // namespace platform
