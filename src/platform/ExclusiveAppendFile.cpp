/*
 * Holds one descriptor open for appending under a non-blocking exclusive flock, and ensures that a
 * folder exists. open takes the file and the lock together; append loops until every byte is
 * written; close releases both and is also run by the destructor and by move assignment. A move
 * hands over the descriptor and leaves the source at -1, so only one object closes it.
 */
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
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ExclusiveAppendFile& ExclusiveAppendFile::operator=(ExclusiveAppendFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

Result ExclusiveAppendFile::open(const std::filesystem::path& file) {
  // Reopening first drops any earlier file and its lock.
  close();
  const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor < 0) return Result::failure("cannot open " + file.string() + ": " + systemText(errno));
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; errno is saved
  // because close may change it.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(descriptor);
    return Result::failure(error == EWOULDBLOCK ? file.string() + " is locked by another writer"
                                                : "cannot lock " + file.string() + ": " + systemText(error));
  }
  descriptor_ = descriptor;
  return Result::success();
}

Result ExclusiveAppendFile::append(std::string_view text) {
  if (descriptor_ < 0) return Result::failure("the file is not open");
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Result::failure(systemText(errno));
    }
    // A short write only advances the view, and the rest goes out on the next pass.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return Result::success();
}

void ExclusiveAppendFile::close() {
  // Closing the descriptor also drops the lock.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

Result ensureFolder(const std::filesystem::path& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) return Result::failure("cannot create " + folder.string() + ": " + code.message());
  // The path may already exist as something else; only a folder passes.
  if (!std::filesystem::is_directory(folder, code)) return Result::failure(folder.string() + " is not a folder");
  return Result::success();
}

}  // namespace platform
