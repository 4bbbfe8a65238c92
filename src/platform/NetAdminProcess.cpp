/*
 * Starts the helper with posix_spawn, waits with a bound for a child to end, prepares the helper
 * process itself, and lets a helper tell whether another helper runs in the same network
 * namespace. The child gets the channel at a fixed descriptor number, its own process group,
 * default signal handling, an empty signal mask and an empty environment. The running check binds
 * an abstract socket named after the process id and looks for any others that use the same prefix.
 */
#include "platform/NetAdminProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace platform {

namespace {

constexpr std::string_view kTokenPrefix = "ziv-netadmin.";

}  // namespace

ResultOf<pid_t> spawnNetAdmin(const std::filesystem::path& program, int channelFd) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // dup2 onto the fixed number also clears close-on-exec there.
  posix_spawn_file_actions_adddup2(&actions, channelFd, kNetAdminChannelFd);
  // Process group 0 makes the child the leader of a new group, so signals a terminal sends to the
  // program's group do not reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string path = program.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // An empty environment: nothing from the caller's environment passes to the helper.
  char* const envp[] = {nullptr};
  pid_t pid = -1;
  const int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return ResultOf<pid_t>::failure("cannot start " + path + ": " + std::strerror(result));
  return pid;
}

bool waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  if (pid <= 0) return true;
  // A pidfd becomes readable when the process ends, which gives a bounded wait; without a pidfd,
  // the wait below only reaps a child that has already ended.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd watched{pidfd, POLLIN, 0};
    int ready = -1;
    do {
      ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    ::close(pidfd);
    if (ready == 0) return false;
  }
  int status = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(pid, &status, pidfd >= 0 ? 0 : WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  // ECHILD means there is no such child to reap, which is counted as ended.
  return reaped == pid || (reaped < 0 && errno == ECHILD);
}

// Ignores terminal and pipe signals, empties the environment, and closes every descriptor above
// the channel's fixed number.
void prepareNetAdminProcess() {
  for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) ::signal(signal, SIG_IGN);
  ::clearenv();
  ::syscall(SYS_close_range, kNetAdminChannelFd + 1, ~0U, 0);
}

bool otherNetAdminRunning() {
  // The token socket is made once per process and stays open, so its name stays listed for as long
  // as the process lives.
  static int token = -1;
  if (token < 0) {
    token = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (token >= 0) {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = std::string(kTokenPrefix) + std::to_string(::getpid());
      std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: a leading NUL
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (::bind(token, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(token);
        token = -1;
      }
    }
  }
  // The abstract sockets of this namespace, shown as "@name".
  std::ifstream sockets("/proc/thread-self/net/unix");
  if (!sockets) return true;  // cannot tell: take nothing for a leftover
  const std::string own = "@" + std::string(kTokenPrefix) + std::to_string(::getpid());
  const std::string anyHelper = "@" + std::string(kTokenPrefix);
  for (std::string line; std::getline(sockets, line);) {
    const std::size_t at = line.find(anyHelper);
    if (at == std::string::npos) continue;
    // The line for this process's own token ends with its name, so comparing from the match to the
    // end of the line skips only that one socket.
    if (line.compare(at, std::string::npos, own) == 0) continue;
    return true;
  }
  return false;
}

}  // namespace platform
