#pragma once

// The codes a web transfer leaves in a device's transferStatus; the progress
// window shows code k as string 183 + k.

#include <cstdint>

namespace TransferStatus {
inline constexpr std::uint8_t initial = 0;
inline constexpr std::uint8_t wait = 1;
inline constexpr std::uint8_t running = 2;
inline constexpr std::uint8_t success = 3;
inline constexpr std::uint8_t failed = 4;
inline constexpr std::uint8_t restartFailed = 7;
inline constexpr std::uint8_t clearCookieFailed = 8;
inline constexpr std::uint8_t setCookieFailed = 9;
inline constexpr std::uint8_t nonceFailed = 10;
inline constexpr std::uint8_t receiveFailed = 11;
inline constexpr std::uint8_t digestFailed = 12;
inline constexpr std::uint8_t doLoginFailed = 13;
inline constexpr std::uint8_t loginFailed = 14;
inline constexpr std::uint8_t logoutFailed = 15;
inline constexpr std::uint8_t cancelled = 16;
inline constexpr std::uint8_t fileNotFound = 17;
}  // namespace TransferStatus
