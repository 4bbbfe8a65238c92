#include "platform/FileStart.h"

#include <fstream>
#include <system_error>

namespace platform {

std::optional<std::vector<std::uint8_t>> readFileStart(const std::filesystem::path& path, std::size_t limit) {
  // A folder opens like a file on Linux but gives no bytes: that is unreadable, not empty.
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace platform
