/*
 * Builds the test side of a serial line. The constructor opens a pseudo-terminal, duplicates its
 * master for writing, and makes a pipe whose non-blocking read end serves reads. start spawns the
 * program with standard input on the slave, standard output on the pipe and standard error on
 * /dev/null. The destructor reaps the program before it closes the pipe and the terminal.
 */
#include "support/SerialPeer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

SerialPeer::SerialPeer() : terminal_(platform::openPseudoTerminal()) {
  // Without a terminal, fromPeer_ stays closed, so ready() reports false.
  if (terminal_.master < 0) return;
  toPeer_ = platform::SerialPort::adopt(::dup(terminal_.master));
  int ends[2];
  // With O_CLOEXEC the child does not keep the raw pipe descriptors; the dup2 onto descriptor 1
  // gives it a copy without the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  fromPeer_ = platform::SerialPort::adopt(ends[0]);
  pipeWriteEnd_ = ends[1];
}

SerialPeer::~SerialPeer() {
  // Reaps the program first, so it has ended before its terminal is closed.
  wait();
  if (pipeWriteEnd_ >= 0) ::close(pipeWriteEnd_);
  platform::closePseudoTerminal(terminal_);
}

bool SerialPeer::start(const std::vector<std::string>& argv, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, terminal_.slave, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeWriteEnd_, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int result = ::posix_spawnp(&child_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) child_ = -1;
  // Only the program writes the pipe now: its end is the program's end.
  ::close(pipeWriteEnd_);
  pipeWriteEnd_ = -1;
  return result == 0;
}

int SerialPeer::wait() {
  if (child_ < 0) return -1;
  int status = 0;
  const pid_t done = ::waitpid(child_, &status, 0);
  child_ = -1;
  // -1 also when the program ended by a signal rather than by exiting.
  if (done < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testing_support
