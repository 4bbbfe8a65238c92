// Any bytes as a query or set reply from the command channel: the first five
// bytes pick the kind, itemCount and payloadLength (both big-endian, as in
// the header), the rest is the payload.
// Only the announced part of what arrived is read, every stored name is
// "section|key" with a key, and each kind fills only its own map.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "protocol/QuerySetCommand.h"

namespace {
using Texts = std::map<std::string, std::string>;

// The texts of a kept item take their two length bytes each, and the value
// (and, before an error, the value's length bytes) come after the key.
void checkStored(const Texts& texts, std::size_t itemCount, std::size_t readable, std::size_t before) {
  if (texts.size() > itemCount) __builtin_trap();
  for (const auto& [keyName, text] : texts) {
    const std::size_t bar = keyName.find('|');
    if (bar == std::string::npos || bar + 1 == keyName.size()) __builtin_trap();
    if (text.empty() || text.size() > 0xFFFF) __builtin_trap();
    // keyName holds section and key plus the bar.
    if (keyName.size() - 1 + 4 + before + text.size() + 2 > readable) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const QuerySetReplyKind kind = (data[0] & 1) ? QuerySetReplyKind::set : QuerySetReplyKind::query;
  AP_MSG_HEADER header;
  header.itemCount = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
  header.payloadLength = static_cast<std::uint16_t>(data[3] << 8 | data[4]);
  const std::span<const std::uint8_t> payload(data + 5, size - 5);

  // A device record holds both maps: the other kind's entries are left as they are.
  const bool query = kind == QuerySetReplyKind::query;
  const Texts earlier{{"misc|earlier", "1"}};
  Texts filled;
  Texts other = earlier;
  decodeQuerySetReply(header, payload, kind, query ? filled : other, query ? other : filled);
  if (other != earlier) __builtin_trap();
  const std::size_t readable = std::min<std::size_t>(header.payloadLength, payload.size());
  checkStored(filled, header.itemCount, readable, query ? 0 : 2);

  // Bytes past payloadLength are not the reply's: cut them off in a buffer of
  // exactly the announced size (so ASan sees any read past it), same result.
  if (readable < payload.size()) {
    const std::vector<std::uint8_t> announced(payload.begin(), payload.begin() + readable);
    Texts again;
    Texts otherAgain;
    decodeQuerySetReply(header, announced, kind, query ? again : otherAgain, query ? otherAgain : again);
    if (again != filled || !otherAgain.empty()) __builtin_trap();
  }
  return 0;
}
