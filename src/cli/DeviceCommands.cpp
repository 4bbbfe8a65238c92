/*
 * Dispatches on the command name; any name other than the five checked, reboot included, goes to
 * the reboot command.
 */
#include "cli/DeviceCommands.h"

int runDeviceCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  if (options.command == "locate") return runLocateCommand(options, out, err);
  if (options.command == "unlock") return runUnlockCommand(options, out, err);
  if (options.command == "upgrade") return runUpgradeCommand(options, out, err);
  if (options.command == "export") return runExportCommand(options, out, err);
  if (options.command == "import") return runImportCommand(options, out, err);
  return runRebootCommand(options, out, err);
}
