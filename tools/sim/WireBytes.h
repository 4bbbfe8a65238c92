#pragma once

// Big-endian integers appended to or written into message buffers, for the
// replies the simulator builds itself.

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/ApMessage.h"

namespace wire {

inline void appendU16(ApMessage& message, std::uint16_t value) {
  message.push_back(static_cast<std::uint8_t>(value >> 8));
  message.push_back(static_cast<std::uint8_t>(value));
}

inline void appendU32(ApMessage& message, std::uint32_t value) {
  appendU16(message, static_cast<std::uint16_t>(value >> 16));
  appendU16(message, static_cast<std::uint16_t>(value));
}

inline std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

}  // namespace wire
