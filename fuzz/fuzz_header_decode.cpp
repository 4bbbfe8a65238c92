// Any bytes as a command-channel reply: header decoding and the acceptance rule.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/ApMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  AP_MSG_HEADER header;
  if (!decodeHeader(bytes, header)) return 0;
  // The rule must hold for any header values, the ones near 2^32 included.
  if (isAcceptedChannelReply(size, header)) {
    if (size != std::size_t{header.commandLength} + 40) __builtin_trap();
  }
  return 0;
}
