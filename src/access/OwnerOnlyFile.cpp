/*
 * Reads and writes the files that hold secrets: replaceOwnerOnlyFile passes the bytes as text to
 * platform::replaceFileContents, and readFileStart returns the first bytes of a regular file.
 */
#include "access/OwnerOnlyFile.h"

#include "platform/AtomicFile.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

bool replaceOwnerOnlyFile(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  return platform::replaceFileContents(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<std::vector<std::uint8_t>> readFileStart(const fs::path& path, std::size_t limit) {
  // A folder opens like a file on Linux but gives no bytes: that is unreadable, not empty.
  std::error_code code;
  // A path that is not a regular file, or whose status cannot be read, gives none.
  if (!fs::is_regular_file(path, code)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  // Stopping short of `limit` sets only eof and fail, not bad, so a short file is returned; gcount
  // trims it, e.g. 10 bytes for a 10-byte file read with limit 33.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}
