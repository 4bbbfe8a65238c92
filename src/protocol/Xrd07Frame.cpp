/*
 * Builds and checks XRD-07 frames. buildFrame pads the gzip data to a multiple of four, fills the
 * header and stores the frameChecksum of the padded data. parseFrame recomputes that sum over the
 * announced length and compares it with the stored one. Both sides use the same little-endian
 * helpers.
 */
#include "protocol/Xrd07Frame.h"

#include <algorithm>

namespace xrd07 {

std::uint32_t readLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void writeLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Example: 10 bytes get 2 bytes of padding and a data length of 12; 8 bytes get 4 and also a
// length of 12.
std::size_t framePadding(std::size_t compressedSize) { return 4 - compressedSize % 4; }

std::size_t frameDataLength(std::size_t compressedSize) { return compressedSize + framePadding(compressedSize); }

std::uint32_t frameChecksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t offset = 0; offset < length; offset += 4) {
    std::uint8_t word[4] = {0, 0, 0, 0};
    std::copy_n(data + offset, std::min<std::size_t>(4, length - offset), word);
    sum += readLittleEndian32(word);
  }
  return sum;
}

std::vector<std::uint8_t> buildFrame(const std::vector<std::uint8_t>& compressed) {
  const std::size_t length = frameDataLength(compressed.size());
  // The zero fill supplies the padding and the 16 reserved header bytes; the checksum also runs
  // over the padding, which adds nothing to the sum.
  std::vector<std::uint8_t> frame(kHeaderSize + length, 0);
  std::copy(compressed.begin(), compressed.end(), frame.begin() + kHeaderSize);
  writeLittleEndian32(frame.data(), static_cast<std::uint32_t>(length));
  writeLittleEndian32(frame.data() + 4, static_cast<std::uint32_t>(kHeaderSize));
  std::copy_n("ZIVS", 4, frame.begin() + 8);
  writeLittleEndian32(frame.data() + 12, frameChecksum(frame.data() + kHeaderSize, length));
  return frame;
}

ParsedFrame parseFrame(const std::uint8_t* bytes, std::size_t size) {
  ParsedFrame parsed;
  // Checking the header size first keeps size - kHeaderSize from wrapping; the result then stays
  // tooShort.
  if (size < kHeaderSize) return parsed;
  parsed.dataLength = readLittleEndian32(bytes);
  if (parsed.dataLength > size - kHeaderSize) {
    parsed.check = FrameCheck::lengthBeyondData;
    return parsed;
  }
  // Only dataLength bytes are summed, so bytes after the padded data do not affect the check.
  if (frameChecksum(bytes + kHeaderSize, parsed.dataLength) != readLittleEndian32(bytes + 12)) {
    parsed.check = FrameCheck::checksumMismatch;
    return parsed;
  }
  parsed.check = FrameCheck::good;
  parsed.data = bytes + kHeaderSize;
  return parsed;
}

}  // namespace xrd07
