#include "platform/ExclusiveAppendFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace platform {

namespace {
std::string systemText(int error) { return std::strerror(error); }
}  // namespace

ExclusiveAppendFile::~ExclusiveAppendFile() { close(); }

ExclusiveAppendFile::ExclusiveAppendFile(ExclusiveAppendFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), lastError_(std::move(other.lastError_)) {}

ExclusiveAppendFile& ExclusiveAppendFile::operator=(ExclusiveAppendFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    lastError_ = std::move(other.lastError_);
  }
  return *this;
}

bool ExclusiveAppendFile::open(const std::filesystem::path& file) {
  close();
  const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    lastError_ = "cannot open " + file.string() + ": " + systemText(errno);
    return false;
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(descriptor);
    lastError_ = error == EWOULDBLOCK ? file.string() + " is locked by another writer"
                                      : "cannot lock " + file.string() + ": " + systemText(error);
    return false;
  }
  descriptor_ = descriptor;
  lastError_.clear();
  return true;
}

bool ExclusiveAppendFile::append(std::string_view text) {
  if (descriptor_ < 0) {
    lastError_ = "the file is not open";
    return false;
  }
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      lastError_ = systemText(errno);
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void ExclusiveAppendFile::close() {
  // Closing the descriptor also drops the lock.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

bool ensureFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }
  if (!std::filesystem::is_directory(folder, code)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace platform
