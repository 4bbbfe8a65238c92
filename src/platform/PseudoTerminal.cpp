/*
 * Opens a raw pseudo-terminal pair with openpty and closes it. Both descriptors are closed on
 * exec, and the master is non-blocking. The slave's name is kept for the program that opens it as
 * its serial port.
 */
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

PseudoTerminal openPseudoTerminal() {
  PseudoTerminal terminal;
  termios mode{};
  ::cfmakeraw(&mode);
  char name[256] = {};
  if (::openpty(&terminal.master, &terminal.slave, name, &mode, nullptr) != 0) {
    terminal.errorText = std::string("openpty: ") + std::strerror(errno);
    // Both descriptors are set to -1, so a later closePseudoTerminal closes nothing.
    terminal.master = terminal.slave = -1;
    return terminal;
  }
  ::fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal.master, F_SETFL, ::fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
  terminal.slaveName = name;
  return terminal;
}

void closePseudoTerminal(PseudoTerminal& terminal) {
  if (terminal.master >= 0) ::close(terminal.master);
  if (terminal.slave >= 0) ::close(terminal.slave);
  // Resetting to -1 makes a second call do nothing.
  terminal.master = terminal.slave = -1;
}

}  // namespace platform
