// ziv-cli: the command-line twin of the desktop program, for scripts and for
// checking a network without a screen.

#include <iostream>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "cli/AssignIpCommand.h"
#include "cli/CliOptions.h"
#include "cli/CredentialsCommand.h"
#include "cli/DeviceCommands.h"
#include "cli/ManageCommand.h"
#include "cli/PasswordCommand.h"
#include "cli/SearchCommand.h"
#include "cli/Xrd07Command.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

// Dispatch order matters. Per-command help is checked first. Then manage, credentials, password,
// assign-ip and xrd07 are matched by their first word and parse their own arguments. Only the
// remaining commands go through parseCommandLine.
int main(int argc, char** argv) {
  // The general usage is built up front because every parse error appends it.
  const std::string usage = usageText(platform::defaultProgramFolder(platform::currentProgramFolderEnvironment()));
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Needs a command word plus at least one more argument, for example "xrd07 --help". If
  // commandUsageText knows no help for that word, parsing continues as normal.
  if (args.size() >= 2 && asksForHelp({args.begin() + 1, args.end()})) {
    if (const std::optional<std::string> help = commandUsageText(
            args.front(), platform::defaultProgramFolder(platform::currentProgramFolderEnvironment()))) {
      std::cout << *help;
      return 0;
    }
  }
  // These commands receive the arguments after their name, untouched by parseCommandLine.
  if (!args.empty() && args.front() == "manage") {
    return runManageCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  if (!args.empty() && args.front() == "credentials") {
    return runCredentialsCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  if (!args.empty() && args.front() == "password") {
    return runPasswordCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
  }
  if (!args.empty() && args.front() == "assign-ip") {
    AssignIpOptions options;
    if (const std::string error = parseAssignIpOptions({args.begin() + 1, args.end()}, options); !error.empty()) {
      std::cerr << "ziv-cli: " << error << "\n\n" << usage;
      // Usage errors exit with 2, as the other parse failures do.
      return 2;
    }
    return runAssignIpCommand(options, std::cout, std::cerr);
  }
  if (!args.empty() && args.front() == "xrd07") {
    // The accessory's values from the settings file, as the desktop program reads them.
    AppSettings settings;
    // The settings file is read only for xrd07, so the accessory uses the same link values as the
    // desktop program.
    platform::SettingsStore store(platform::SettingsStore::defaultPath());
    settings.load(store);
    return runXrd07Command({args.begin() + 1, args.end()}, std::cout, std::cerr, settings.xrd07);
  }
  const ParsedCommandLine parsed = parseCommandLine(args);
  if (!parsed.error.empty()) {
    std::cerr << "ziv-cli: " << parsed.error << "\n\n" << usage;
    return 2;
  }
  if (parsed.command == "help") {
    std::cout << usage;
    return 0;
  }
  if (parsed.command == "version") {
    std::cout << versionText();
    return 0;
  }
  // Any parsed command that is not help, version or a device command runs as a search.
  if (isDeviceCommand(parsed.command)) return runDeviceCommand(parsed.device, std::cout, std::cerr);
  return runSearchCommand(parsed.search, std::cout, std::cerr);
}
