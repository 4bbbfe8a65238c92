/*
 * Runs command lines through popen with standard error folded into standard output, and quotes
 * words so paths with spaces or quotes reach the shell intact.
 */
#include "delivery/ShellRun.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace delivery {

ShellRun runShell(const std::string& commandLine) {
  ShellRun run;
  // The parentheses make 2>&1 cover the whole line, && chains included.
  const std::string command = "(" + commandLine + ") 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  // If popen fails, the status stays -1 and the output empty.
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    run.output.append(buffer.data(), count);
  }
  const int wait = ::pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return run;
}

std::string shellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace delivery
