// The dynamic information decoder over arbitrary bytes: it must stop where
// the bytes end and keep only what it read in full.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "protocol/DynaInfoDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The first two bytes pick the remaining count, as bodyLength would.
  std::size_t remaining = size;
  if (size >= 2) remaining = static_cast<std::size_t>(data[0] << 8 | data[1]);
  Page page;
  std::size_t items = 0;
  decodeDynaInfo(bytes.subspan(size >= 2 ? 2 : 0), remaining, page, [&](const Entry& entry) {
    ++items;
    // Each item needs at least its kind and two length fields.
    if (entry.label.size() + entry.value.size() + 6 > size) std::abort();
  });
  std::size_t stored = 0;
  for (const auto& [name, group] : page.entriesOfGroup) stored += group.entries.size();
  if (stored > items) std::abort();
  return 0;
}
