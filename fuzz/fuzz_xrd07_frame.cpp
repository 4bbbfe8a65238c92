// Any bytes as a frame received from the accessory: the parser never reads
// past them, and what it accepts checks out.
#include <cstddef>
#include <cstdint>

#include "protocol/Xrd07Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const xrd07::ParsedFrame frame = xrd07::parseFrame(data, size);
  if (frame.check != xrd07::FrameCheck::good) return 0;
  if (frame.data != data + xrd07::kHeaderSize) __builtin_trap();
  if (xrd07::kHeaderSize + frame.dataLength > size) __builtin_trap();
  if (xrd07::frameChecksum(frame.data, frame.dataLength) != xrd07::readLittleEndian32(data + 12)) __builtin_trap();
  return 0;
}
