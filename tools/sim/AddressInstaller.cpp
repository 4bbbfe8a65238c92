/*
 * Puts IPv4 addresses on an interface through iproute2. buildBatch checks the interface name and
 * each address, and writes one command line per distinct address. install finds an executable `ip`
 * at fixed paths and spawns it with a one-variable environment and stdin connected to a pipe. It
 * then writes the batch, closes the pipe and waits. A failure of `ip` is reported before a failure
 * to write.
 */
#include "AddressInstaller.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unordered_set>

#include "Ipv4Address.h"

namespace {

constexpr std::size_t maxInterfaceNameLength = 15;  // IFNAMSIZ - 1
// Tried in this order, and the first executable one wins. PATH is never consulted.
const char* const ipCandidates[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};

// For example, "eth0" and "br-lan.10" pass, while "-x" (which would read as an option), "..", "a
// b" and any 16-character name are refused.
bool isPlainInterfaceName(const std::string& name) {
  if (name.empty() || name.size() > maxInterfaceNameLength || name == "." || name == ".." ||
      name.front() == '-') {
    return false;
  }
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!allowed) return false;
  }
  return true;
}

const char* findIpProgram() {
  for (const char* candidate : ipCandidates) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return nullptr;
}

// Keeps writing after partial writes and retries on EINTR. It returns false on any other error or
// a zero-byte write, leaving errno from that call.
bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

std::string systemError(const char* what, int code) {
  return std::string(what) + ": " + std::strerror(code);
}

}  // namespace

bool AddressInstaller::buildBatch(const std::string& interfaceName,
                                  const std::vector<std::string>& addresses, std::string& batch,
                                  std::string& error) {
  if (!isPlainInterfaceName(interfaceName)) {
    error = "\"" + interfaceName +
            "\" is not an interface name (1 to 15 letters, digits, '-', '_' or '.', not starting with '-')";
    return false;
  }
  std::unordered_set<std::string> seen;
  std::string text;
  // Every address is checked before the batch is handed over, so one bad address fails the whole
  // call.
  for (const std::string& address : addresses) {
    if (!parseIpv4(address)) {
      error = "\"" + address + "\" is not a dotted IPv4 address";
      return false;
    }
    if (!seen.insert(address).second) continue;
    text += "address replace " + address + "/32 dev " + interfaceName + "\n";
  }
  // batch is assigned only on success, so it is untouched after a failure.
  batch = std::move(text);
  return true;
}

bool AddressInstaller::install(const std::string& interfaceName,
                               const std::vector<std::string>& addresses, std::string& error) {
  std::string batch;
  if (!buildBatch(interfaceName, addresses, batch, error)) return false;
  const char* ipProgram = findIpProgram();
  if (!ipProgram) {
    error = "the ip program (iproute2) was not found";
    return false;
  }

  int pipeEnds[2];
  // Both ends are close-on-exec. The child gets the read end only as stdin through dup2, and never
  // holds the write end, so closing the write end here gives `ip` end of input.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = systemError("pipe", errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  char* const arguments[] = {const_cast<char*>("ip"), const_cast<char*>("-batch"),
                             const_cast<char*>("-"), nullptr};
  // Only LC_ALL=C is passed, so the messages from `ip` come in a fixed locale and no PATH or other
  // variable reaches it.
  char* const environment[] = {const_cast<char*>("LC_ALL=C"), nullptr};
  pid_t child = -1;
  const int spawnResult =
      ::posix_spawn(&child, ipProgram, &actions, nullptr, arguments, environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  if (spawnResult != 0) {
    ::close(pipeEnds[1]);
    error = systemError(ipProgram, spawnResult);
    return false;
  }

  // When ip stops early its own message says why; a broken pipe must not end us.
  std::signal(SIGPIPE, SIG_IGN);
  const bool written = writeAll(pipeEnds[1], batch);
  // errno is saved before close can change it.
  const int writeError = errno;
  ::close(pipeEnds[1]);

  int status = 0;
  // Waits on through interrupted calls. Closing the write end before this wait is what lets `ip`
  // finish.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = systemError("waitpid", errno);
      return false;
    }
  }
  // A nonzero exit or a death by signal (shown as -1) is reported first, since the messages from
  // `ip` then explain the failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = std::string(ipProgram) + " -batch failed while adding the device addresses to " +
            interfaceName + " (exit status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return false;
  }
  // A write failure is reported only when `ip` itself exited with status 0.
  if (!written) {
    error = systemError("writing to ip", writeError);
    return false;
  }
  return true;
}
