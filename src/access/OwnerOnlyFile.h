#pragma once

// Files that hold secrets: readable and writable by their owner only, and
// replaced whole. The new content goes to a temporary file in the same folder
// that is then renamed over the old one, so a crash or a full disk in the
// middle leaves the old content in place instead of a truncated file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Writes `bytes` as the whole new content of `path` (mode 0600). False with
// the reason in `error` when the temporary file cannot be written or renamed;
// the old file is then untouched.
bool replaceOwnerOnlyFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          std::string& error);

// At most `limit` bytes from the start of `path`; none when it cannot be
// opened for reading.
std::optional<std::vector<std::uint8_t>> readFileStart(const std::filesystem::path& path, std::size_t limit);
