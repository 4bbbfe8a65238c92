/*
 * Makes a uniquely named folder with mkdtemp and removes it, with everything inside, in the
 * destructor.
 */
#include "platform/PrivateFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace platform {

PrivateFolder::~PrivateFolder() {
  // Removal errors are dropped, since a destructor has no way to report them.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Result PrivateFolder::create(const std::string& tag) {
  // A second call keeps the first folder and succeeds, even when given another tag.
  if (!path_.empty()) return Result::success();
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  // Falls back to /tmp when the system's temporary folder cannot be found.
  if (error) base = "/tmp";
  const std::string pattern = (base / (tag + "-XXXXXX")).string();
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes it 0700.
  if (::mkdtemp(name.data()) == nullptr) {
    return Result::failure("cannot make a private folder in " + base.string() + ": " + std::strerror(errno));
  }
  path_ = name.data();
  return Result::success();
}

}  // namespace platform
