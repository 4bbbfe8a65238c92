#include "platform/DesktopOpener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Waits for the child on a thread of its own, so that the caller (the
// window thread) never blocks and no zombie is left: xdg-open may run as
// long as the browser it started.
void reapWhenDone(pid_t child) {
  try {
    std::thread([child] {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: reap now if it has already ended; otherwise it
    // stays a zombie until the program ends, which costs one table entry.
    ::waitpid(child, nullptr, WNOHANG);
  }
}

// Spawn settings: a clean signal mask and default SIGPIPE for the child, its
// own process group (a Ctrl+C in our terminal does not close the browser),
// and none of our descriptors (sockets, lock file) beyond the standard three.
class SpawnSettings {
 public:
  SpawnSettings() {
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_init(&actions_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
  }
  ~SpawnSettings() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

DesktopOpener::DesktopOpener(std::string program) : program_(std::move(program)) {}

bool DesktopOpener::open(const std::string& target) {
  // A leading "-" would be read as an option of the program.
  if (target.empty() || target.front() == '-') {
    lastError_ = "not a target to open: \"" + target + "\"";
    return false;
  }
  std::string program = program_;
  std::string argument = target;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  const SpawnSettings settings;
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, program.c_str(), settings.actions(), settings.attributes(), arguments, environ);
  if (error != 0) {
    lastError_ = "cannot start " + program_ + ": " + std::strerror(error);
    return false;
  }
  lastChildId_ = child;
  reapWhenDone(child);
  return true;
}

}  // namespace platform
