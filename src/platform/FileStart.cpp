/*
 * Reads files with bounds on memory and blocking. readFileStart returns at most a limit of leading
 * bytes, and readWholeFile returns a whole file or nothing when it would exceed the limit. Both
 * refuse anything that is not a regular file before reading.
 */
#include "platform/FileStart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace platform {

std::optional<std::vector<std::uint8_t>> readFileStart(const std::filesystem::path& path, std::size_t limit) {
  // A folder opens like a file on Linux but gives no bytes: that is unreadable, not empty.
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The buffer is sized to the limit and then cut to gcount; a short file sets only eof and fail,
  // not bad.
  std::vector<std::uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

WholeFile readWholeFile(const std::filesystem::path& path, std::size_t limit) {
  WholeFile file;
  // Without blocking: a FIFO would otherwise wait here for a writer.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    file.errorCode = errno;
    return file;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    // If fstat itself fails, the zeroed mode is not a folder, so the error is EINVAL.
    file.errorCode = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    ::close(descriptor);
    return file;
  }
  file.opened = true;
  std::uint8_t buffer[65536];
  while (true) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.errorCode = errno;
      break;
    }
    if (got == 0) break;
    // Example: with a limit of 100000, a second full read brings the total to 131072 and stops
    // with EFBIG.
    if (file.bytes.size() + static_cast<std::size_t>(got) > limit) {
      file.errorCode = EFBIG;
      break;
    }
    file.bytes.insert(file.bytes.end(), buffer, buffer + got);
  }
  ::close(descriptor);
  // On any error the partial bytes are dropped, so bytes is either the whole file or empty.
  if (file.errorCode != 0) file.bytes.clear();
  return file;
}

}  // namespace platform
