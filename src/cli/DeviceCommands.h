#pragma once

// The device commands of ziv-cli. Each searches by broadcast, logs in to
// the chosen devices, acts on them, and prints one result per device on
// `out` (progress on `err`). Returns the exit status: 0 when every chosen
// device succeeded, 1 when one failed or nothing could start, 2 for input
// that is not valid, 3 when another program holds the search ports.

#include <ostream>

#include "cli/CliOptions.h"

// locate: the devices signal their position for --seconds, then stop.
int runLocateCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);
// unlock: the devices try the given password, as the desktop's Unlock.
int runUnlockCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);
// reboot: the devices restart; with --wait, the countdown and a search
// that tells which came back.
int runRebootCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);

// upgrade: the devices take the firmware file, at most ten transfers at a
// time; --reboot, --canary, --retry and --verify as the help says.
int runUpgradeCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);

// export: the devices' configurations into the --to folder, one after the
// other, with manifest.json; import: the --file configuration into the one
// --mac device, which then restarts.
int runExportCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);
int runImportCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);

// The one of the device commands that `options.command` names.
int runDeviceCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err);
