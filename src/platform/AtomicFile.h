#pragma once

// Replacing a file whole, the way files holding settings and secrets must be:
// the new content goes to an owner-only temporary file in the same folder,
// is synced, and is renamed over the old file. A crash or a full disk in the
// middle leaves the old content, never a truncated file.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// False with the reason in `error` when the new content could not be put in
// place; the old file is then untouched. The file ends up with mode 0600.
bool replaceFileContents(const std::filesystem::path& file, std::string_view content, std::string& error);

}  // namespace platform
