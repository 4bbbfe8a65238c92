#pragma once

// A file kept open for appending while this program holds an exclusive
// lock on it, so that no second writer interleaves its lines. A missing
// file is created.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace platform {

class ExclusiveAppendFile {
 public:
  ExclusiveAppendFile() = default;
  ~ExclusiveAppendFile();
  ExclusiveAppendFile(const ExclusiveAppendFile&) = delete;
  ExclusiveAppendFile& operator=(const ExclusiveAppendFile&) = delete;
  ExclusiveAppendFile(ExclusiveAppendFile&& other) noexcept;
  ExclusiveAppendFile& operator=(ExclusiveAppendFile&& other) noexcept;

  // Opens (or creates) `file` for reading and writing at its end and takes
  // an exclusive lock without waiting. A failure when the file cannot be
  // opened or another holder has the lock.
  Result open(const std::filesystem::path& file);
  // Writes all of `text` at the end of the file.
  Result append(std::string_view text);
  void close();

  bool isOpen() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// Creates `folder` (and its parents) when it is missing; a failure when
// that fails or the path is not a folder.
Result ensureFolder(const std::filesystem::path& folder);

}  // namespace platform
