// Any bytes as a datagram on a search socket, read by the utility and by a device.
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/ApMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  AP_MSG_HEADER header;
  if (decodeHeader(datagram, header)) {
    const bool isReply = isSearchReply(datagram, header);
    AP_SEARCH_DATA fields;
    AP_MSG_HEADER decoded;
    // Both paths must agree, and no text may outgrow its field.
    if (decodeSearchReply(datagram, decoded, fields) != isReply) __builtin_trap();
    if (isReply && (fields.modelName.size() > ApSearchField::modelName ||
                    fields.firmwareVersion.size() > ApSearchField::firmwareVersion)) {
      __builtin_trap();
    }
  }
  ApSearchRequest request;
  if (decodeSearchRequest(datagram, request) && request.localAddress.size() > 16) __builtin_trap();
  return 0;
}
