/*
 * Chooses where delivered files are read from, trying the build-tree layout first and then the
 * installed share layout.
 */
#include "platform/DeliveredFolder.h"

namespace platform {

std::filesystem::path deliveredFolderFor(const std::filesystem::path& executableFolder) {
  // With an error code, a path that cannot be checked counts as absent instead of throwing.
  std::error_code error;
  if (std::filesystem::is_directory(executableFolder / "signal", error)) return executableFolder;
  const std::filesystem::path shared = executableFolder.parent_path() / "share" / "ziv-search";
  if (std::filesystem::is_directory(shared, error)) return shared;
  return executableFolder;
}

}  // namespace platform
