#pragma once

// The firmware upgrade exchange as pure rules and byte layouts: the upgrade
// states a record goes through, the chunk size and the pause between chunks,
// the mapping of the device's start-upgrade result code to a state, and the
// payloads of the four upgrade replies (decoded by the utility, built by the
// simulator). No sockets, no clock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/ApMessage.h"

// The values of a record's upgradeState.
namespace UpgradeState {
constexpr std::uint8_t starting = 0;           // transfer about to start
constexpr std::uint8_t fileNotFound = 2;       // the firmware file cannot be opened
constexpr std::uint8_t waitingForPort = 3;     // UPGRADE_REQUEST queued, no data port yet
constexpr std::uint8_t uploadTimeout = 5;      // the size query was not answered in time
constexpr std::uint8_t upgradeTimeout = 6;     // the upgrade was not confirmed in time
constexpr std::uint8_t requestRefused = 7;     // the device refused the upgrade request
constexpr std::uint8_t transmitting = 8;       // sending the file
constexpr std::uint8_t fileSent = 9;           // every byte went out
constexpr std::uint8_t writing = 10;           // the device has the whole file and writes it
constexpr std::uint8_t succeeded = 11;         // result code 0
constexpr std::uint8_t lengthFieldError = 12;  // 2105
constexpr std::uint8_t formatError2106 = 13;   // 2106
constexpr std::uint8_t formatError2107 = 14;   // 2107
constexpr std::uint8_t versionFieldError = 15; // 2108
constexpr std::uint8_t collision = 16;         // 2110
constexpr std::uint8_t upgradeFailed = 17;     // any other code (2109 included)
constexpr std::uint8_t connectionBroken = 19;  // a send on the data connection failed
constexpr std::uint8_t connectFailed = 20;     // the data connection did not open
constexpr std::uint8_t cancelled = 21;         // cancelled by the user
}  // namespace UpgradeState

// The file travels in chunks of this many bytes, one send call each.
constexpr std::size_t kFirmwareChunkSize = 10220;

// The pause after every send call: floor(deviceCount / 6) x 50 ms, at least
// 50 ms and at most 200 ms (the devices also answer their command channel).
std::chrono::milliseconds firmwareChunkPause(std::size_t deviceCount);

// The state a START_UPGRADE result code leaves: 0 -> 11, 2105 -> 12,
// 2106 -> 13, 2107 -> 14, 2108 -> 15, 2110 -> 16, anything else -> 17.
std::uint8_t upgradeStateForResultCode(std::uint16_t resultCode);

// The size field of UPGRADE_REQUEST is 32 bits: a larger file cannot be
// announced and must be refused before anything is sent.
constexpr bool firmwareSizeFits(std::uintmax_t fileSize) { return fileSize <= 0xFFFFFFFFu; }

// Reply 51: u8 data-port kind (ignored), u16 data port, u16 status (0 granted).
struct UpgradeGrant {
  std::uint8_t portKind = 0;
  std::uint16_t dataPort = 0;
  std::uint16_t status = 0;
};

// Payload decoders (the payload without the header); none when it is short.
std::optional<UpgradeGrant> decodeUpgradeGrant(std::span<const std::uint8_t> payload);
std::optional<std::uint32_t> decodeReceivedSize(std::span<const std::uint8_t> payload);   // reply 53
std::optional<std::uint16_t> decodeUpgradeResult(std::span<const std::uint8_t> payload);  // reply 55
std::optional<std::uint16_t> decodeUpgradeProgress(std::span<const std::uint8_t> payload);  // reply 57

// The device's side (the simulator): the same payloads, encoded.
ApMessage encodeUpgradeGrant(const UpgradeGrant& grant);
ApMessage encodeReceivedSize(std::uint32_t receivedSize);
ApMessage encodeUpgradeResult(std::uint16_t resultCode);
ApMessage encodeUpgradeProgress(std::uint16_t percent);
// The file size an UPGRADE_REQUEST payload announces; none when short.
std::optional<std::uint32_t> decodeUpgradeRequestSize(std::span<const std::uint8_t> payload);
