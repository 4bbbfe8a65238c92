#pragma once

// XMODEM over a byte link. The receiver asks for CRC-16 ('C') and falls
// back to the additive checksum (NAK) when the sender does not take it up;
// it accepts 128- and 1024-byte blocks. The sender serves both kinds of
// receiver with 128-byte blocks padded with SUB (0x1A). Both give up after a
// bounded number of retries and time-outs, with the reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SerialLink.h"

namespace platform {

struct XmodemLimits {
  // The receiver's start: 'C' this many times, then NAK up to startAttempts
  // in all, each followed by this wait for the first block.
  int crcAttempts = 3;
  int startAttempts = 10;
  int startWaitMs = 3000;
  // The wait for the next block (receiver) or for an answer (sender).
  int blockWaitMs = 10000;
  // The longest gap between bytes inside one block.
  int byteGapMs = 1000;
  // Bad, missing or repeated blocks in a row before giving up.
  int maxRetries = 10;
  // The receiver takes no more than this: a sender that never stops is cut
  // off rather than allowed to fill the memory.
  std::size_t maxBytes = 4 * 1024 * 1024;
  // The sender's pause for a quiet line after a start request: receivers
  // drop their input right after asking, so an immediate block can vanish.
  int settleMs = 100;
  // The same after each acknowledgement, shorter: lrzsz's rx drops its
  // input right after every answer too.
  int answerSettleMs = 5;
};

struct XmodemOutcome {
  bool ok = false;
  std::string reason;  // why it failed; empty on success
  bool usedCrc = false;
  std::size_t blocks = 0;  // blocks taken (receiver) or acknowledged (sender)
  explicit operator bool() const { return ok; }
};

// Receives into `data` (padding included: XMODEM cannot tell it apart).
XmodemOutcome xmodemReceive(ByteLink& link, std::vector<std::uint8_t>& data, const XmodemLimits& limits = {});
// Sends `data`; nothing at all goes as one block of padding.
XmodemOutcome xmodemSend(ByteLink& link, const std::vector<std::uint8_t>& data, const XmodemLimits& limits = {});

// CRC-16 of XMODEM (polynomial 0x1021, start 0).
std::uint16_t xmodemCrc16(const std::uint8_t* bytes, std::size_t count);

// Checks one received block: header byte (SOH or STX), block number, its
// complement, the data and the CRC (two bytes) or checksum (one byte).
enum class XmodemBlockCheck { good, badHeader, badNumber, badCheck };
XmodemBlockCheck checkXmodemBlock(const std::uint8_t* block, std::size_t size, bool crc);
// The size of a whole block that starts with `header` (0 when it is not SOH
// or STX).
std::size_t xmodemBlockSize(std::uint8_t header, bool crc);

namespace xmodem {
constexpr std::uint8_t SOH = 0x01;
constexpr std::uint8_t STX = 0x02;
constexpr std::uint8_t EOT = 0x04;
constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;
constexpr std::uint8_t CAN = 0x18;
constexpr std::uint8_t SUB = 0x1A;
constexpr std::uint8_t CRC_REQUEST = 'C';
}  // namespace xmodem

}  // namespace platform
