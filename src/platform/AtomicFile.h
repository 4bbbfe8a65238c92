#pragma once

// Replacing a file whole, the way files holding settings and secrets must be:
// the new content goes to an owner-only temporary file in the same folder,
// is synced, and is renamed over the old file. A crash or a full disk in the
// middle leaves the old content, never a truncated file.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// How far the new content must have gone before the call returns.
enum class FileSync {
  toDisk,     // synced, with the folder entry: survives a power loss
  untilBoot,  // renamed over the old file only: survives the program's crash,
              // for content that a restart of the machine makes void anyway
};

// False with the reason in `error` when the new content could not be put in
// place; the old file is then untouched. The file ends up with mode 0600.
bool replaceFileContents(const std::filesystem::path& file, std::string_view content, std::string& error,
                         FileSync sync = FileSync::toDisk);

}  // namespace platform
