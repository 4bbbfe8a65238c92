#pragma once

// Reading the start of a small file whose size is bounded by its format, or
// a whole file up to a limit, so that a huge or endless file cannot make the
// reader take all the memory, and a folder or a FIFO named by the user
// cannot crash or block it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

// At most `limit` bytes from the start of `path`; none when it is not a
// regular file or cannot be read.
std::optional<std::vector<std::uint8_t>> readFileStart(const std::filesystem::path& path, std::size_t limit);

struct WholeFile {
  std::vector<std::uint8_t> bytes;
  // False when the file could not be opened, or is not a regular file.
  bool opened = false;
  // 0 when `bytes` is the whole file; else the system's reason (EISDIR for
  // a folder, EINVAL for another kind of file that is not a regular one,
  // EFBIG for more than the limit).
  int errorCode = 0;
};

WholeFile readWholeFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace platform
