#pragma once

// ziv-cli password init|change: the utility password without a display.
//   init    creates key.dat (and the installation's scrambling key) with the
//           creation dialog's rules; refused when key.dat exists
//   change  the change dialog: key.dat and custom.dat rewritten together
//           from the current password to the new one
// Passwords come from files or the environment, never from arguments.

#include <ostream>
#include <string>
#include <vector>

// `args` follow "password". Exit status 0, 1 when refused or failed, 2 for
// an invalid command line.
int runPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string passwordUsageText();
