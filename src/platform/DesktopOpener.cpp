#include "platform/DesktopOpener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace platform {

namespace {

// What xdg-open's failure statuses mean; other programs are not known.
std::string statusMeaning(const std::string& program, int status) {
  const std::string name = program.substr(program.find_last_of('/') + 1);
  if (name != DesktopOpener::kDefaultProgram) return {};
  switch (status) {
    case 1:
      return ": error in its command line";
    case 2:
      return ": what it was given does not exist";
    case 3:
      return ": no application to open it was found";
    case 4:
      return ": the application failed";
    default:
      return {};
  }
}

// "" when the child ended well.
std::string failureOf(int waitStatus, const std::string& program, const std::string& target) {
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) != 0) {
    const int status = WEXITSTATUS(waitStatus);
    return program + " could not open " + target + " (status " + std::to_string(status) +
           statusMeaning(program, status) + ")";
  }
  if (WIFSIGNALED(waitStatus)) {
    return program + " ended by signal " + std::to_string(WTERMSIG(waitStatus)) + " while opening " + target;
  }
  return {};
}

// Waits for the child on a thread of its own, so that the caller (the
// window thread) never blocks and no zombie is left: xdg-open may run as
// long as the browser it started. A failure status is kept for the caller
// to take.
template <typename Failures>
void reapWhenDone(pid_t child, std::shared_ptr<Failures> failures, std::string program, std::string target) {
  try {
    std::thread([child, failures = std::move(failures), program = std::move(program), target = std::move(target)] {
      int waitStatus = 0;
      while (::waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) return;
      }
      std::string failure = failureOf(waitStatus, program, target);
      if (failure.empty()) return;
      std::lock_guard hold(failures->lock);
      failures->texts.push_back(std::move(failure));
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

Result DesktopOpener::open(const std::string& target) {
  // A leading "-" would be read as an option of the program.
  if (target.empty() || target.front() == '-') return Result::failure("not a target to open: \"" + target + "\"");
  std::string program = program_;
  std::string argument = target;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  const SpawnSettings settings;
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, program.c_str(), settings.actions(), settings.attributes(), arguments, environ);
  if (error != 0) return Result::failure("cannot start " + program_ + ": " + std::strerror(error));
  lastChildId_ = child;
  reapWhenDone(child, failures_, program_, target);
  return Result::success();
}

std::vector<std::string> DesktopOpener::takeFailures() {
  std::lock_guard hold(failures_->lock);
  return std::exchange(failures_->texts, {});
}

}  // namespace platform
