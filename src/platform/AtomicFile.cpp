#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string systemReason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

bool writeAll(int descriptor, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// The rename is durable only once the folder's entry is on disk; a failure
// here loses nothing that was there before, so it is not reported.
void syncFolder(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

bool replaceFileContents(const std::filesystem::path& file, std::string_view content, std::string& error,
                         FileSync sync) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // mkstemp makes the file owner-only (0600) before any byte is written.
  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    error = systemReason("cannot create a file in " + folder.string(), errno);
    return false;
  }
  const bool written = writeAll(descriptor, content) && (sync == FileSync::untilBoot || ::fsync(descriptor) == 0);
  const int writeError = errno;
  const bool closed = ::close(descriptor) == 0;
  if (!written || !closed) {
    error = systemReason("cannot write " + temporary, written ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    error = systemReason("cannot replace " + file.string(), errno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (sync == FileSync::toDisk) syncFolder(folder);
  error.clear();
  return true;
}

}  // namespace platform
