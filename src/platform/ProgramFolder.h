#pragma once

#include <filesystem>

namespace platform {

// The folder of the running executable: where the program keeps its files
// unless told otherwise. Empty when it cannot be determined.
std::filesystem::path executableFolder();

}  // namespace platform
