// Any bytes as a request to the privileged helper, and as its reply: a
// request that reads is written back exactly as it came, so nothing loose
// (blanks, leading zeros, short address forms) is ever taken as meant.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/NetAdminProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto request = platform::netadmin::parseRequest(bytes)) {
    if (platform::netadmin::formatRequest(*request) != bytes) __builtin_trap();
  }
  if (const auto reply = platform::netadmin::parseReply(bytes)) {
    if (platform::netadmin::formatReply(*reply) != bytes) __builtin_trap();
  }
  return 0;
}
