#pragma once

// A pseudo-terminal pair: the master side for the program that plays the
// far end of a serial line, the slave's name for the program that opens it
// as its serial port.

#include <string>

namespace platform {

struct PseudoTerminal {
  int master = -1;
  // Open as well, so that the line stays up while nobody else has it open;
  // -1 after releaseSlave().
  int slave = -1;
  std::string slaveName;
  std::string errorText;
};

// A raw pair (no echo, no line editing on either side); master -1 with
// errorText on failure.
PseudoTerminal openPseudoTerminal();
void closePseudoTerminal(PseudoTerminal& terminal);

}  // namespace platform
