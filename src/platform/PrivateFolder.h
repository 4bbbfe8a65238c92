#pragma once

// A folder of its own under the system's temporary folder, readable by its
// owner only (0700), removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace platform {

class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes the folder ("<tag>-XXXXXX") once; false with errorText() when the
  // system refused.
  bool create(const std::string& tag);
  bool exists() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  const std::string& errorText() const { return errorText_; }

 private:
  std::filesystem::path path_;
  std::string errorText_;
};

}  // namespace platform
