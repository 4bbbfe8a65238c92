// Any bytes as a query or set reply payload: walk its length-prefixed texts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/ApMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> payload(data, size);
  std::size_t position = 0;
  while (true) {
    const std::size_t before = position;
    const auto text = readLengthPrefixedText(payload, position);
    if (position > size || position < before) __builtin_trap();
    if (!text) break;
    if (position != before + 2 + text->size()) __builtin_trap();
  }
  return 0;
}
