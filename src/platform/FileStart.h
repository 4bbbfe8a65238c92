#pragma once

// Reading the start of a small file whose size is bounded by its format, so
// that a huge or endless file cannot make the reader take all the memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

// At most `limit` bytes from the start of `path`; none when it is not a
// regular file or cannot be read.
std::optional<std::vector<std::uint8_t>> readFileStart(const std::filesystem::path& path, std::size_t limit);

}  // namespace platform
