/*
 * XMODEM transfers over a ByteLink, in both directions, using 128- and 1024-byte blocks with
 * either a CRC-16 or an additive checksum. xmodemReceive sends start requests, then reads headers
 * and validates each block with checkXmodemBlock, acknowledging or NAK-ing it until EOT.
 * xmodemSend waits for the receiver's start byte in awaitStart, which decides CRC or checksum,
 * then sends 128-byte blocks through sendBlock and ends with EOT. Both sides drain the line with
 * purge() before answering or resending, so that stale bytes are not read as replies, and both
 * give up after the retry counts in XmodemLimits.
 */
#include "platform/Xmodem.h"

#include <algorithm>
#include <array>

namespace platform {

using namespace xmodem;

// CRC-16 with polynomial 0x1021 and initial value 0, most significant bit first: each byte goes
// into the high byte, followed by eight shift steps.
std::uint16_t xmodemCrc16(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

namespace {

std::uint8_t additiveChecksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t sum = 0;
  // The sum wraps modulo 256.
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return sum;
}

// Any other header byte gives 0, which callers treat as no block.
std::size_t dataSize(std::uint8_t header) { return header == STX ? 1024 : header == SOH ? 128 : 0; }

// One byte within `waitMs`: the byte, or -1 when none came (or the line failed).
int readByte(ByteLink& link, int waitMs) {
  std::uint8_t byte = 0;
  return link.readTimed(&byte, 1, waitMs, 0) == 1 ? byte : -1;
}

bool writeByte(ByteLink& link, std::uint8_t byte) { return link.write(&byte, 1) == 1; }

// Exactly `count` bytes, each within `gapMs` of the one before.
bool readExactly(ByteLink& link, std::uint8_t* buffer, std::size_t count, int gapMs) {
  std::size_t got = 0;
  while (got < count) {
    const int read = link.readTimed(buffer + got, count - got, gapMs, gapMs);
    if (read <= 0) return false;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// Lets the line fall silent before a NAK, so that the rest of a bad block
// is not taken for the next one. Bounded: a peer that never stops talking
// cannot hold the receiver.
void purge(ByteLink& link, int gapMs) {
  // 1030 bytes hold a whole 1024-byte CRC block (3 + 1024 + 2 = 1029), so one read can take a full
  // stale block; 64 rounds bound the wait.
  std::array<std::uint8_t, 1030> sink{};
  for (int round = 0; round < 64; ++round) {
    if (link.readTimed(sink.data(), sink.size(), gapMs, gapMs) <= 0) return;
  }
}

void cancel(ByteLink& link) {
  const std::uint8_t cancels[] = {CAN, CAN, CAN};
  link.write(cancels, sizeof cancels);
}

XmodemOutcome failure(std::string reason) {
  XmodemOutcome outcome;
  outcome.reason = std::move(reason);
  return outcome;
}

}  // namespace

std::size_t xmodemBlockSize(std::uint8_t header, bool crc) {
  const std::size_t size = dataSize(header);
  // Example: SOH with CRC is 3 + 128 + 2 = 133 bytes; STX with checksum is 3 + 1024 + 1 = 1028.
  return size == 0 ? 0 : 3 + size + (crc ? 2 : 1);
}

XmodemBlockCheck checkXmodemBlock(const std::uint8_t* block, std::size_t size, bool crc) {
  // With size 0, block[0] is never read, and the || below short-circuits before xmodemBlockSize
  // looks at it.
  const std::size_t data = dataSize(size > 0 ? block[0] : 0);
  if (data == 0 || size != xmodemBlockSize(block[0], crc)) return XmodemBlockCheck::badHeader;
  // The number byte and its complement must add up to 0xFF, for example block 1 with 254.
  if (static_cast<std::uint8_t>(block[1] + block[2]) != 0xFF) return XmodemBlockCheck::badNumber;
  const std::uint8_t* payload = block + 3;
  if (crc) {
    // The CRC travels high byte first.
    const std::uint16_t sent = static_cast<std::uint16_t>((block[3 + data] << 8) | block[4 + data]);
    if (sent != xmodemCrc16(payload, data)) return XmodemBlockCheck::badCheck;
  } else if (block[3 + data] != additiveChecksum(payload, data)) {
    return XmodemBlockCheck::badCheck;
  }
  return XmodemBlockCheck::good;
}

XmodemOutcome xmodemReceive(ByteLink& link, std::vector<std::uint8_t>& data, const XmodemLimits& limits) {
  data.clear();
  // The first crcAttempts requests ask for CRC ('C'), the rest for checksum (NAK); `crc` is left
  // at the mode of the last request, which is the one the sender answered.
  bool crc = true;
  int header = -1;
  for (int attempt = 0; attempt < limits.startAttempts && header < 0; ++attempt) {
    crc = attempt < limits.crcAttempts;
    if (!writeByte(link, crc ? CRC_REQUEST : NAK)) return failure("the line refused the start request");
    header = readByte(link, limits.startWaitMs);
  }
  if (header < 0) {
    return failure("the sender never started (" + std::to_string(limits.startAttempts) + " requests unanswered)");
  }

  XmodemOutcome outcome;
  outcome.usedCrc = crc;
  // A uint8 wraps from 255 to 0, matching block numbers, which count modulo 256.
  std::uint8_t expected = 1;
  int errors = 0;
  std::array<std::uint8_t, 3 + 1024 + 2> block{};
  for (;;) {
    std::string problem;
    if (header < 0) {
      problem = "no block within the wait";
    } else if (header == EOT) {
      writeByte(link, ACK);
      outcome.ok = true;
      return outcome;
    } else if (header == CAN) {
      // A second CAN must follow within the byte gap; a single one is handled as line noise.
      if (readByte(link, limits.byteGapMs) == CAN) return failure("the sender cancelled the transfer");
      problem = "a lone cancel byte";
    } else if (header == SOH || header == STX) {
      block[0] = static_cast<std::uint8_t>(header);
      const std::size_t size = xmodemBlockSize(block[0], crc);
      // The header byte is already in block[0], so only size - 1 bytes are still to come.
      if (!readExactly(link, block.data() + 1, size - 1, limits.byteGapMs)) {
        problem = "a block cut short";
      } else if (checkXmodemBlock(block.data(), size, crc) != XmodemBlockCheck::good) {
        problem = "a damaged block";
      } else if (block[1] == expected) {
        // 128 or 1024 bytes of data, without the three header bytes and the check bytes.
        const std::size_t payload = size - 3 - (crc ? 2 : 1);
        // Checked before appending, so `data` never holds more than maxBytes.
        if (data.size() + payload > limits.maxBytes) {
          cancel(link);
          return failure("more than " + std::to_string(limits.maxBytes) + " bytes");
        }
        data.insert(data.end(), block.begin() + 3, block.begin() + 3 + static_cast<std::ptrdiff_t>(payload));
        ++expected;
        ++outcome.blocks;
        // Only consecutive problems count toward maxRetries; each good block resets them.
        errors = 0;
        writeByte(link, ACK);
      } else if (block[1] == static_cast<std::uint8_t>(expected - 1)) {
        // Our ACK was lost: the sender repeats the block we have. Counted,
        // so that a sender repeating it for ever is given up on.
        if (++errors > limits.maxRetries) {
          cancel(link);
          return failure("gave up after " + std::to_string(limits.maxRetries) + " repeats of block " +
                         std::to_string(block[1]));
        }
        writeByte(link, ACK);
      } else {
        cancel(link);
        return failure("block " + std::to_string(block[1]) + " out of sequence (expected " +
                       std::to_string(expected) + ")");
      }
    } else {
      problem = "an unexpected byte";
    }
    if (!problem.empty()) {
      if (++errors > limits.maxRetries) {
        cancel(link);
        return failure("gave up after " + std::to_string(limits.maxRetries) + " retries: " + problem);
      }
      purge(link, limits.byteGapMs);
      // Before the first block the sender may still be waiting for its start.
      writeByte(link, outcome.blocks == 0 && crc ? CRC_REQUEST : NAK);
    }
    // Both after an ACK and after a NAK the next header gets the longer block wait; a silence
    // comes back as -1 and counts as a problem above.
    header = readByte(link, limits.blockWaitMs);
  }
}

namespace {

// The receiver's start byte: 'C' (CRC) or NAK (checksum).
XmodemOutcome awaitStart(ByteLink& link, const XmodemLimits& limits) {
  // maxRetries + 1 waits in all; noise or other bytes only use up a wait.
  for (int attempt = 0; attempt <= limits.maxRetries; ++attempt) {
    const int answer = readByte(link, limits.blockWaitMs);
    if (answer == CRC_REQUEST || answer == NAK) {
      XmodemOutcome outcome;
      outcome.ok = true;
      outcome.usedCrc = answer == CRC_REQUEST;
      // Start requests repeated while we were not listening would be taken
      // for answers to the first block.
      purge(link, limits.settleMs);
      return outcome;
    }
    // One CAN alone is ignored; it takes two in a row to end the transfer.
    if (answer == CAN && readByte(link, limits.byteGapMs) == CAN) return failure("the receiver cancelled the transfer");
  }
  return failure("no receiver asked for the transfer (" + std::to_string(limits.maxRetries + 1) + " waits)");
}

// Sends one block until it is acknowledged.
XmodemOutcome sendBlock(ByteLink& link, const std::vector<std::uint8_t>& block, std::size_t number,
                        const XmodemLimits& limits) {
  for (int attempt = 0; attempt <= limits.maxRetries; ++attempt) {
    // Bytes left from earlier (repeated start requests, late NAKs) would otherwise be read as the
    // answer to this write.
    purge(link, limits.answerSettleMs);
    if (link.write(block.data(), block.size()) != static_cast<int>(block.size())) {
      return failure("the line refused block " + std::to_string(number));
    }
    int answer = readByte(link, limits.blockWaitMs);
    if (answer == ACK) {
      XmodemOutcome outcome;
      outcome.ok = true;
      return outcome;
    }
    if (answer == CAN && readByte(link, limits.byteGapMs) == CAN) return failure("the receiver cancelled the transfer");
    // NAK, a repeated start request, noise or silence: send it again, once
    // the receiver is listening.
    purge(link, limits.settleMs);
  }
  cancel(link);
  return failure("block " + std::to_string(number) + " not acknowledged after " + std::to_string(limits.maxRetries + 1) +
                 " tries");
}

}  // namespace

XmodemOutcome xmodemSend(ByteLink& link, const std::vector<std::uint8_t>& data, const XmodemLimits& limits) {
  XmodemOutcome start = awaitStart(link, limits);
  if (!start) return start;
  const bool crc = start.usedCrc;
  // Only 128-byte SOH blocks are sent, so the buffer is 133 bytes with CRC and 132 with checksum.
  std::vector<std::uint8_t> block(xmodemBlockSize(SOH, crc));
  std::size_t blocks = 0;
  // Nothing at all still goes as one block of padding: some receivers
  // (lrzsz's rx among them) can hang on a transfer that is only its end.
  const std::size_t total = std::max<std::size_t>(data.size(), 1);
  for (std::size_t offset = 0; offset < total; offset += 128) {
    // Block numbers wrap modulo 256 through the cast, while the size_t count given to sendBlock
    // keeps the true number for messages.
    const std::uint8_t number = static_cast<std::uint8_t>(blocks + 1);
    block[0] = SOH;
    block[1] = number;
    block[2] = static_cast<std::uint8_t>(0xFF - number);
    // Example: 300 bytes make blocks at offsets 0, 128 and 256; the last one carries 44 bytes plus
    // 84 of SUB padding. With no data, count is 0 and the one block is all padding.
    const std::size_t count = offset < data.size() ? std::min<std::size_t>(128, data.size() - offset) : 0;
    // The padding is written first and the data copied over it, so a short last block ends in SUB,
    // not in bytes from the previous block.
    std::fill(block.begin() + 3, block.begin() + 3 + 128, SUB);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), count, block.begin() + 3);
    if (crc) {
      const std::uint16_t sum = xmodemCrc16(block.data() + 3, 128);
      // High byte first, the order checkXmodemBlock reads back.
      block[131] = static_cast<std::uint8_t>(sum >> 8);
      block[132] = static_cast<std::uint8_t>(sum & 0xFF);
    } else {
      block[131] = additiveChecksum(block.data() + 3, 128);
    }
    XmodemOutcome sent = sendBlock(link, block, blocks + 1, limits);
    if (!sent) return sent;
    ++blocks;
  }
  // EOT gets the same maxRetries + 1 tries as a block, with the line drained before each try.
  for (int attempt = 0; attempt <= limits.maxRetries; ++attempt) {
    purge(link, limits.answerSettleMs);
    if (!writeByte(link, EOT)) return failure("the line refused the end of transmission");
    const int answer = readByte(link, limits.blockWaitMs);
    if (answer == ACK) {
      XmodemOutcome outcome;
      outcome.ok = true;
      outcome.usedCrc = crc;
      outcome.blocks = blocks;
      return outcome;
    }
    if (answer == CAN && readByte(link, limits.byteGapMs) == CAN) return failure("the receiver cancelled the transfer");
    purge(link, limits.settleMs);
  }
  return failure("the end of transmission was not acknowledged");
}

}  // namespace platform
