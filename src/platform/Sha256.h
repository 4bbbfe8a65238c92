#pragma once

#include <string>
#include <string_view>

namespace platform {

// The SHA-256 digest of `bytes` as 64 lower-case hex digits, as backup
// manifests and checksum tools write it.
std::string sha256Hex(std::string_view bytes);

}  // namespace platform
