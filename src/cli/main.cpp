// ziv-cli: the command-line twin of the desktop program, for scripts and for
// checking a network without a screen.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/DeviceCommands.h"
#include "cli/SearchCommand.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
  const std::string usage = usageText(platform::defaultProgramFolder(platform::currentProgramFolderEnvironment()));
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "ziv-cli: " << parsed.error << "\n\n" << usage;
    return 2;
  }
  if (parsed.command == "help") {
    std::cout << usage;
    return 0;
  }
  if (isDeviceCommand(parsed.command)) return runDeviceCommand(parsed.device, std::cout, std::cerr);
  return runSearchCommand(parsed.search, std::cout, std::cerr);
}
