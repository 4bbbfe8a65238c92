// ziv-cli: the command-line twin of the desktop program, for scripts and for
// checking a network without a screen.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/SearchCommand.h"

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "ziv-cli: " << parsed.error << "\n\n" << usageText();
    return 2;
  }
  if (parsed.command == "help") {
    std::cout << usageText();
    return 0;
  }
  return runSearchCommand(parsed.search, std::cout, std::cerr);
}
