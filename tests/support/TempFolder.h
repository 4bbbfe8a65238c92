#pragma once

// A folder of its own under the system's temporary folder, removed with the
// object: tests never share a folder with the user or with each other.

#include <filesystem>
#include <string>

namespace testing_support {

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// Today's activity log file name: "%Y-%m-%d.log" of the local date.
std::string todaysLogFileName();

}  // namespace testing_support
