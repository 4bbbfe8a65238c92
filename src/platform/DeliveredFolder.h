#pragma once

// Where the files the program delivers (the signal pictures, the management
// database) are read from: beside the executable in a build tree, or
// ../share/ziv-search from it when installed (/usr/bin and /usr/share).

#include <filesystem>

namespace platform {

// `executableFolder` itself when it holds the delivered signal pictures;
// else its ../share/ziv-search when that exists; else `executableFolder`.
std::filesystem::path deliveredFolderFor(const std::filesystem::path& executableFolder);

}  // namespace platform
