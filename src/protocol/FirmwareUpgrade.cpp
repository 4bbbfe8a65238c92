/*
 * Reads and builds the big-endian payloads of the firmware upgrade replies, maps START_UPGRADE
 * result codes to upgrade states and works out the pause between chunk sends. Each decoder checks
 * the payload length before reading and gives none when it is short. Each encoder writes the same
 * fields in the order its decoder reads them, so an encoded payload decodes back to its inputs.
 */
#include "protocol/FirmwareUpgrade.h"

#include <algorithm>

namespace {

// Big-endian: the byte at `at` is the high one; callers have checked that both bytes exist.
std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void appendU16(ApMessage& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

void appendU32(ApMessage& bytes, std::uint32_t value) {
  appendU16(bytes, static_cast<std::uint16_t>(value >> 16));
  appendU16(bytes, static_cast<std::uint16_t>(value));
}

}  // namespace

std::chrono::milliseconds firmwareChunkPause(std::size_t deviceCount) {
  constexpr std::size_t shortest = 50;
  constexpr std::size_t longest = 200;
  // Clamp the count first so that a huge table cannot overflow the product.
  const std::size_t steps = std::min<std::size_t>(deviceCount / 6, longest / 50);
  return std::chrono::milliseconds(std::clamp<std::size_t>(steps * 50, shortest, longest));
}

std::uint8_t upgradeStateForResultCode(std::uint16_t resultCode) {
  switch (resultCode) {
    case 0: return UpgradeState::succeeded;
    case 2105: return UpgradeState::lengthFieldError;
    case 2106: return UpgradeState::formatError2106;
    case 2107: return UpgradeState::formatError2107;
    case 2108: return UpgradeState::versionFieldError;
    case 2110: return UpgradeState::collision;
    default: return UpgradeState::upgradeFailed;
  }
}

std::optional<UpgradeGrant> decodeUpgradeGrant(std::span<const std::uint8_t> payload) {
  // A one-byte port kind and two u16 fields make five bytes.
  if (payload.size() < 5) return std::nullopt;
  return UpgradeGrant{payload[0], readU16(payload, 1), readU16(payload, 3)};
}

std::optional<std::uint32_t> decodeReceivedSize(std::span<const std::uint8_t> payload) {
  if (payload.size() < 4) return std::nullopt;
  return readU32(payload, 0);
}

std::optional<std::uint16_t> decodeUpgradeResult(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2) return std::nullopt;
  return readU16(payload, 0);
}

std::optional<std::uint16_t> decodeUpgradeProgress(std::span<const std::uint8_t> payload) {
  if (payload.size() < 2) return std::nullopt;
  return readU16(payload, 0);
}

ApMessage encodeUpgradeGrant(const UpgradeGrant& grant) {
  // The port kind goes first, then port and status high byte first, matching the offsets 0, 1 and
  // 3 that decodeUpgradeGrant reads.
  ApMessage bytes{grant.portKind};
  appendU16(bytes, grant.dataPort);
  appendU16(bytes, grant.status);
  return bytes;
}

ApMessage encodeReceivedSize(std::uint32_t receivedSize) {
  ApMessage bytes;
  appendU32(bytes, receivedSize);
  return bytes;
}

ApMessage encodeUpgradeResult(std::uint16_t resultCode) {
  ApMessage bytes;
  appendU16(bytes, resultCode);
  return bytes;
}

ApMessage encodeUpgradeProgress(std::uint16_t percent) {
  ApMessage bytes;
  appendU16(bytes, percent);
  return bytes;
}

std::optional<std::uint32_t> decodeUpgradeRequestSize(std::span<const std::uint8_t> payload) {
  if (payload.size() < 4) return std::nullopt;
  return readU32(payload, 0);
}
