#pragma once

// A folder of its own under the system's temporary folder, readable by its
// owner only (0700), removed with everything in it when the object goes.

#include <filesystem>
#include <string>

#include "platform/Result.h"

namespace platform {

class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes the folder ("<tag>-XXXXXX") once; a failure when the system
  // refused.
  Result create(const std::string& tag);
  bool exists() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace platform
