#pragma once

// One running copy of the program per user: an exclusive flock on a file
// named after the lock, held until release or the end of the process. The
// system drops the lock when the process dies, so a crash never leaves the
// program locked out.

#include <filesystem>
#include <string>

namespace platform {

class SingleInstanceLock {
 public:
  static constexpr const char* kLockName = "BRELLIC_ZIV_Search_Utility";

  enum class Status {
    acquired,        // this process is the only instance
    alreadyRunning,  // another process holds the lock
    unavailable,     // the lock file could not be used; see lastError()
  };

  // $XDG_RUNTIME_DIR/BRELLIC_ZIV_Search_Utility, or, without a runtime
  // folder, /tmp/BRELLIC_ZIV_Search_Utility-<user id>.
  static std::filesystem::path defaultPath();

  explicit SingleInstanceLock(std::filesystem::path file);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Takes the lock without waiting.
  Status acquire();
  bool held() const { return descriptor_ >= 0; }
  void release();

  const std::filesystem::path& path() const { return file_; }
  const std::string& lastError() const { return lastError_; }

 private:
  std::filesystem::path file_;
  int descriptor_ = -1;
  std::string lastError_;
};

}  // namespace platform
