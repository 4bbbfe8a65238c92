#pragma once

// Runs a command line through /bin/sh and keeps what it printed.

#include <string>

namespace delivery {

struct ShellRun {
  int status = -1;     // the exit status, -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

ShellRun runShell(const std::string& commandLine);

// `text` quoted for the shell as one word.
std::string shellWord(const std::string& text);

}  // namespace delivery
