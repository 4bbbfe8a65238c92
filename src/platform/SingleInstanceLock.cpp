#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::filesystem::path SingleInstanceLock::defaultPath() {
  const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
  if (runtimeFolder != nullptr && runtimeFolder[0] == '/') return std::filesystem::path(runtimeFolder) / kLockName;
  return std::filesystem::path("/tmp") / (std::string(kLockName) + "-" + std::to_string(::getuid()));
}

SingleInstanceLock::SingleInstanceLock(std::filesystem::path file) : file_(std::move(file)) {}

SingleInstanceLock::~SingleInstanceLock() { release(); }

SingleInstanceLock::Status SingleInstanceLock::acquire() {
  if (held()) return Status::acquired;
  // No following of links and no truncation: in a shared folder such as /tmp
  // someone else may have placed the name first. Close-on-exec, so that a
  // program we start (a browser) does not keep the lock after we end.
  const int descriptor = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    lastError_ = "cannot open " + file_.string() + ": " + std::strerror(errno);
    return Status::unavailable;
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    lastError_ = file_.string() + " is not a file of this user";
    ::close(descriptor);
    return Status::unavailable;
  }
  int result = 0;
  do {
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return Status::alreadyRunning;
    lastError_ = "cannot lock " + file_.string() + ": " + std::strerror(error);
    return Status::unavailable;
  }
  descriptor_ = descriptor;
  return Status::acquired;
}

void SingleInstanceLock::release() {
  if (descriptor_ < 0) return;
  // The file stays: removing it could let a second copy lock a new file
  // while a first one still holds the old.
  ::flock(descriptor_, LOCK_UN);
  ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace platform
