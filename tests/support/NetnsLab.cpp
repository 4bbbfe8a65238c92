/*
 * Builds and removes network namespaces for tests by running the `ip` program as a child process,
 * never through a shell. Each namespace name carries this process's pid, so a later run can find
 * and delete namespaces whose owner has died. runProgram and spawnWithStdout are the common path:
 * the child's standard output comes back through a pipe, and waitStatus decodes how it ended.
 * LabProcess owns a longer-lived child and its pipe, and keeps partial output in pending_ between
 * calls. Inside changes only the calling thread's network namespace and restores it when
 * destroyed.
 */
#include "support/NetnsLab.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>
#include "support/WaitUntil.h"

// Passed to every spawn so that children inherit this process's environment, PATH included, which
// posix_spawnp uses to find `ip`.
extern char** environ;

namespace testing_support {

namespace {

constexpr const char* kIp = "ip";
// Every namespace of ours starts with this, followed by the owning pid.
constexpr const char* kNamePrefix = "zivt";

// The pointers point into the strings of `argv`, so that vector must outlive the spawn; the final
// null ends the list as exec requires.
std::vector<char*> toArgv(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  for (const std::string& arg : argv) result.push_back(const_cast<char*>(arg.c_str()));
  result.push_back(nullptr);
  return result;
}

// Both pipe ends are close-on-exec, so the child keeps only the copy that dup2 places on its
// standard output. A failed spawn throws, with posix_spawnp's returned error code as the reason.
pid_t spawnWithStdout(const std::vector<std::string>& argv, int& readFd, int stdinFd = -1) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  pid_t pid = -1;
  std::vector<char*> args = toArgv(argv);
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end so that reads reach end-of-file once the child and its own
  // copies are gone; otherwise the readers would wait forever.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  readFd = pipeFds[0];
  return pid;
}

// Retries on EINTR. A normal exit gives its code and a death by signal gives 128 plus the signal,
// as shells report it (SIGTERM, 15, gives 143); a failing waitpid gives -1.
int waitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void require(int status, const std::string& what) {
  if (status != 0) throw std::runtime_error(what + " failed with status " + std::to_string(status));
}

// Signal 0 only checks that the pid exists; EPERM means it exists but belongs to another user, so
// it still counts as alive.
bool processAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// A link set up is running only once the kernel has noted its carrier, a
// moment later; until then the adapter list shows it without its address.
void waitUntilRunning(const std::string& ns, const std::string& ifName) {
  std::string state;
  const bool up = waitUntil(
      [&] {
        // `state` keeps the last output, which the exception text quotes when the link never
        // reaches UP within 20 seconds.
        return runProgram({kIp, "-n", ns, "-o", "link", "show", "dev", ifName}, &state) == 0 &&
               state.find(" state UP ") != std::string::npos;
      },
      std::chrono::seconds(20));
  if (up) return;
  throw std::runtime_error(ifName + " in " + ns + " never came up: " + state);
}

// Namespaces left behind by test processes that died before cleaning up.
void removeLeftovers() {
  std::error_code error;
  // The error_code form makes a missing /var/run/netns an empty loop rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/var/run/netns", error)) {
    const std::string name = entry.path().filename();
    if (name.rfind(kNamePrefix, 0) != 0) continue;
    const std::string rest = name.substr(std::strlen(kNamePrefix));
    // For "zivt1234-h", atoi stops at the '-' and gives 1234. A name it cannot parse gives 0 and
    // is skipped, and this process is alive, so its own namespaces are kept.
    const pid_t owner = static_cast<pid_t>(std::atoi(rest.c_str()));
    if (owner > 0 && !processAlive(owner)) runProgram({kIp, "netns", "delete", name});
  }
}

}  // namespace

// Reads to end-of-file before waiting, so a child with a lot of output never blocks on a full
// pipe. Start failures throw from spawnWithStdout rather than returning a status.
int runProgram(const std::vector<std::string>& argv, std::string* output) {
  int readFd = -1;
  const pid_t pid = spawnWithStdout(argv, readFd);
  std::string collected;
  char buffer[4096];
  ssize_t n;
  while ((n = read(readFd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) collected.append(buffer, static_cast<std::size_t>(n));
  }
  close(readFd);
  if (output != nullptr) *output = std::move(collected);
  return waitStatus(pid);
}

LabProcess::~LabProcess() { stop(); }

// The source is left with -1 handles, so its destructor's stop() does nothing to the moved child.
LabProcess::LabProcess(LabProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdoutFd_(std::exchange(other.stdoutFd_, -1)),
      pending_(std::move(other.pending_)) {}

LabProcess& LabProcess::operator=(LabProcess&& other) noexcept {
  if (this != &other) {
    // Any child this object already owns is terminated and its pipe closed before the other's is
    // taken over.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    stdoutFd_ = std::exchange(other.stdoutFd_, -1);
    pending_ = std::move(other.pending_);
  }
  return *this;
}

// Complete lines are taken from pending_ before any read. Lines before the match are discarded,
// and text after it stays for the next call: with pending_ "a\nready\nb" and line "ready" it
// returns true and leaves "b". End-of-file or a read error returns false.
bool LabProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      const std::string current = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (current == line) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stdoutFd_ < 0) return false;
    pollfd watched{stdoutFd_, POLLIN, 0};
    // A poll timeout or interruption loops back; the remaining time is recomputed, so the deadline
    // check ends the wait.
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Output buffered by earlier waitForLine calls comes first. On timeout, stop() sends SIGTERM and
// -1 is returned, with `output` holding what was read. After end-of-file, waitpid blocks with no
// deadline.
int LabProcess::finish(std::string& output, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  output = std::move(pending_);
  // A moved-from string is only valid, not surely empty, so it is cleared explicitly.
  pending_.clear();
  while (stdoutFd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      stop();
      return -1;
    }
    pollfd watched{stdoutFd_, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(stdoutFd_);
      stdoutFd_ = -1;
      break;
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
  int status = -1;
  if (pid_ > 0) {
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  pid_ = -1;
  return status;
}

// Blocks until the child has exited after SIGTERM. Further calls find pid_ at -1 and return -1.
int LabProcess::stop() {
  int status = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    status = waitStatus(pid_);
    pid_ = -1;
  }
  if (stdoutFd_ >= 0) close(stdoutFd_);
  stdoutFd_ = -1;
  return status;
}

bool NetnsLab::available(std::string& why) {
  if (geteuid() != 0) {
    why = "needs root to create network namespaces";
    return false;
  }
  std::string output;
  if (runProgram({kIp, "-V"}, &output) != 0) {
    why = "the ip program (iproute2) is missing";
    return false;
  }
  return true;
}

// The prefix looks like "zivt1234-". Leftovers are removed before this lab creates anything.
NetnsLab::NetnsLab() : prefix_(kNamePrefix + std::to_string(getpid()) + "-") { removeLeftovers(); }

// Deletes in creation order and ignores failures, so one stuck namespace does not keep the others.
NetnsLab::~NetnsLab() {
  for (const std::string& ns : namespaces_) runProgram({kIp, "netns", "delete", ns});
}

std::string NetnsLab::addNamespace(const std::string& tag) {
  const std::string name = prefix_ + tag;
  if (std::filesystem::exists("/var/run/netns/" + name)) {
    runProgram({kIp, "netns", "delete", name});  // a leftover of a reused pid
  }
  require(runProgram({kIp, "netns", "add", name}), "ip netns add " + name);
  // Recorded right after creation, before the loopback step, so a failure there still leaves the
  // namespace for the destructor to delete.
  namespaces_.push_back(name);
  require(runProgram({kIp, "-n", name, "link", "set", "lo", "up"}), "loopback up in " + name);
  return name;
}

void NetnsLab::connect(const std::string& nsA, const std::string& ifA, const std::string& cidrA,
                       const std::string& nsB, const std::string& ifB, const std::string& cidrB) {
  // Created inside nsA with its peer placed straight into nsB: the pair never
  // exists in this machine's own namespace.
  require(runProgram({kIp, "-n", nsA, "link", "add", ifA, "type", "veth", "peer", "name", ifB,
                      "netns", nsB}),
          "veth " + ifA + "/" + ifB);
  if (!cidrA.empty()) require(runProgram({kIp, "-n", nsA, "addr", "add", cidrA, "dev", ifA}), "address " + cidrA);
  if (!cidrB.empty()) require(runProgram({kIp, "-n", nsB, "addr", "add", cidrB, "dev", ifB}), "address " + cidrB);
  require(runProgram({kIp, "-n", nsA, "link", "set", ifA, "up"}), ifA + " up");
  require(runProgram({kIp, "-n", nsB, "link", "set", ifB, "up"}), ifB + " up");
  // A veth end has carrier only when its peer is up too, so both links are set up before either
  // wait.
  waitUntilRunning(nsA, ifA);
  waitUntilRunning(nsB, ifB);
}

void NetnsLab::addAddresses(const std::string& ns, const std::string& ifName,
                            const std::vector<std::string>& cidrs) {
  std::string batch;
  for (const std::string& cidr : cidrs) batch += "addr add " + cidr + " dev " + ifName + "\n";
  int inPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int readFd = -1;
  const pid_t pid = spawnWithStdout({kIp, "-n", ns, "-batch", "-"}, readFd, inPipe[0]);
  // The child has its own copy of the read end, so the parent closes its copy; the write loop
  // handles partial writes and EINTR.
  close(inPipe[0]);
  std::size_t written = 0;
  while (written < batch.size()) {
    const ssize_t n = write(inPipe[1], batch.data() + written, batch.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    written += static_cast<std::size_t>(n);
  }
  // Closing the write end gives `ip` end-of-file on its input. Draining its output keeps it from
  // blocking on a full pipe, and a nonzero status then throws.
  close(inPipe[1]);
  char buffer[1024];
  while (read(readFd, buffer, sizeof buffer) > 0) {
  }
  close(readFd);
  require(waitStatus(pid), "ip -batch in " + ns);
}

int NetnsLab::exec(const std::string& ns, const std::vector<std::string>& argv, std::string* output) {
  std::vector<std::string> full{kIp, "netns", "exec", ns};
  full.insert(full.end(), argv.begin(), argv.end());
  return runProgram(full, output);
}

// Returns without waiting; the LabProcess takes over the pid and the read end, and stops the child
// when destroyed.
LabProcess NetnsLab::spawn(const std::string& ns, const std::vector<std::string>& argv) {
  std::vector<std::string> full{kIp, "netns", "exec", ns};
  full.insert(full.end(), argv.begin(), argv.end());
  int readFd = -1;
  const pid_t pid = spawnWithStdout(full, readFd);
  return LabProcess(pid, readFd);
}

NetnsLab::Inside::Inside(const std::string& ns) {
  // thread-self gives this thread's own namespace, since setns changes only the calling thread;
  // threads it starts afterwards inherit the new one.
  original_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (original_ < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
    const std::string reason = std::strerror(errno);
    if (target >= 0) close(target);
    throw std::runtime_error("cannot enter namespace " + ns + ": " + reason);
  }
  close(target);
}

NetnsLab::Inside::~Inside() {
  if (original_ >= 0) {
    // The result is not checked: destructors cannot report it.
    setns(original_, CLONE_NEWNET);
    close(original_);
  }
}

}  // namespace testing_support
