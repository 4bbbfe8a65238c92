#pragma once

// The frame the XRD-07 accessory stores: a 32-byte header (little-endian
// fields: data length, header length 32, "ZIVS", checksum, 16 zero bytes)
// followed by the gzip data and 1 to 4 zero bytes of padding. Pure
// functions: the program and the simulated accessory both use them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xrd07 {

constexpr std::size_t kHeaderSize = 32;
// The most compressed data one frame carries.
constexpr std::size_t kMaxCompressedSize = 65504;

// 4 - (n mod 4): always 1 to 4 bytes, 4 when n is a multiple of 4.
std::size_t framePadding(std::size_t compressedSize);
// The data length field: n plus its padding.
std::size_t frameDataLength(std::size_t compressedSize);

// The sum modulo 2^32 of the 32-bit little-endian words at offsets 0, 4,
// 8, ... below `length`; a last partial word counts with zero bytes after it.
std::uint32_t frameChecksum(const std::uint8_t* data, std::size_t length);

// The whole frame for `compressed` (no size check: see kMaxCompressedSize).
std::vector<std::uint8_t> buildFrame(const std::vector<std::uint8_t>& compressed);

enum class FrameCheck {
  good,
  // Fewer bytes than the header.
  tooShort,
  // The length field claims more data than arrived.
  lengthBeyondData,
  checksumMismatch,
};

struct ParsedFrame {
  FrameCheck check = FrameCheck::tooShort;
  std::uint32_t dataLength = 0;
  // Offset 32 and dataLength bytes from there into the bytes given, when good.
  const std::uint8_t* data = nullptr;
};

// Reads a received frame; bytes after 32 + length (XMODEM padding) are
// ignored. Magic and header length are not checked: the accessory's own
// frames are taken as they are.
ParsedFrame parseFrame(const std::uint8_t* bytes, std::size_t size);

std::uint32_t readLittleEndian32(const std::uint8_t* bytes);
void writeLittleEndian32(std::uint8_t* bytes, std::uint32_t value);

}  // namespace xrd07
