// The options of the device commands (locate, unlock, reboot).

#include <algorithm>

#include "cli/CliArguments.h"
#include "cli/CliOptions.h"
#include "platform/MacAddress.h"

namespace {

// The upper bound for locate --seconds, so 3601 is refused.
constexpr int kMostLocateSeconds = 3600;

// The opening of the error for a password given as an option; each caller appends the file option
// and the environment variable to use instead.
const char* const kVisiblePassword =
    "a password on the command line is visible to every user of this machine: use ";

// The options of upgrade alone; false when args[i] is none of them.
bool takeUpgradeOption(const std::vector<std::string>& args, std::size_t& i, DeviceCommandOptions& options,
                       std::string& error) {
  // A takeValue match reports true even when it has set an error, so each check first requires
  // error to be empty. A value that failed its check is still stored, but the set error stops
  // parsing. --reboot is the only flag here; the others take a value.
  std::string value;
  int number = 0;
  if (takeValue(args, i, "--file", value, error)) {
    if (error.empty() && value.empty()) error = "--file needs a ROM file";
    options.firmwareFile = value;
  } else if (args[i] == "--reboot") {
    options.rebootAfterUpgrade = true;
  } else if (takeValue(args, i, "--canary", value, error)) {
    if (error.empty() && (!parseInt(value, number) || number < 1)) {
      error = "--canary takes a number of devices (at least 1), not '" + value + "'";
    }
    options.canaryCount = number;
  } else if (takeValue(args, i, "--retry", value, error)) {
    if (error.empty() && (!parseInt(value, number) || number < 0 || number > 100)) {
      error = "--retry takes a whole number from 0 to 100, not '" + value + "'";
    }
    options.upgradeRetries = number;
  } else if (takeValue(args, i, "--verify", value, error)) {
    if (error.empty() && value.empty()) error = "--verify needs the firmware version the devices must report";
    options.verifyVersion = value;
  } else {
    // False makes the caller report the argument as unknown for upgrade.
    return false;
  }
  return true;
}

// One option at args[i]; false when it is none of the device commands'.
bool takeOption(const std::vector<std::string>& args, std::size_t& i, DeviceCommandOptions& options,
                std::string& error) {
  // The common options are tried first and any command accepts them. A command's own options are
  // tried only when options.command matches, so --seconds under reboot falls through to false and
  // is reported as unknown. Under upgrade every remaining argument goes to takeUpgradeOption.
  std::string value;
  int number = 0;
  const std::string& arg = args[i];
  if (takeValue(args, i, "--mac", value, error)) {
    // The stored MAC is the text formatMacText makes from the parsed value, so two spellings of
    // one address compare equal in the duplicate check. An invalid MAC stores nothing.
    const auto mac = platform::parseMacText(value);
    if (error.empty() && !mac) error = "--mac takes a MAC address such as 00-1C-5A-00-00-01, not '" + value + "'";
    if (mac) options.macs.push_back(platform::formatMacText(*mac));
  } else if (takeDirectedSearchOption(args, i, options, error)) {
    // checked as the search windows check it
  } else if (arg == "--all") {
    options.all = true;
  } else if (takeValue(args, i, "--retries", value, error)) {
    // --retries and --interval only need to be at least 1; no upper bound is checked here.
    if (error.empty() && (!parseInt(value, number) || number < 1)) {
      error = "--retries takes a whole number of at least 1, not '" + value + "'";
    }
    options.retries = number;
  } else if (takeValue(args, i, "--interval", value, error)) {
    if (error.empty() && (!parseInt(value, number) || number < 1)) {
      error = "--interval takes milliseconds (at least 1), not '" + value + "'";
    }
    options.intervalMs = number;
  } else if (takeValue(args, i, "--data-dir", value, error)) {
    if (error.empty() && value.empty()) error = "--data-dir needs a folder";
    options.dataDir = value;
  } else if (takeValue(args, i, "--format", value, error)) {
    if (error.empty() && !parseOutputFormat(value, options.format)) {
      error = "--format is table, json or csv, not '" + value + "'";
    }
  } else if (takeValue(args, i, "--device-password-file", value, error)) {
    if (error.empty() && value.empty()) error = "--device-password-file needs a file";
    options.devicePasswordFile = value;
  } else if (takeValue(args, i, "--utility-password-file", value, error)) {
    if (error.empty() && value.empty()) error = "--utility-password-file needs a file";
    options.utilityPasswordFile = value;
  } else if (arg == "--device-password" || arg.rfind("--device-password=", 0) == 0) {
    error = std::string(kVisiblePassword) + "--device-password-file FILE or the ZIV_DEVICE_PASSWORD environment variable";
  } else if (arg == "--utility-password" || arg.rfind("--utility-password=", 0) == 0) {
    error = std::string(kVisiblePassword) + "--utility-password-file FILE or the ZIV_UTILITY_PASSWORD environment variable";
  } else if (options.command == "locate" && takeValue(args, i, "--seconds", value, error)) {
    if (error.empty() && (!parseInt(value, number) || number < 1 || number > kMostLocateSeconds)) {
      error = "--seconds takes a whole number from 1 to " + std::to_string(kMostLocateSeconds) + ", not '" + value + "'";
    }
    options.locateSeconds = number;
  } else if (options.command == "reboot" && arg == "--wait") {
    options.waitForReboot = true;
  } else if (options.command == "upgrade") {
    return takeUpgradeOption(args, i, options, error);
  } else if (options.command == "export" && takeValue(args, i, "--to", value, error)) {
    if (error.empty() && value.empty()) error = "--to needs a folder";
    options.exportFolder = value;
  } else if (options.command == "import" && takeValue(args, i, "--file", value, error)) {
    if (error.empty() && value.empty()) error = "--file needs a configuration file";
    options.configFile = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Names the six commands runDeviceCommand dispatches.
bool isDeviceCommand(const std::string& command) {
  return command == "locate" || command == "unlock" || command == "reboot" || command == "upgrade" ||
         command == "export" || command == "import";
}

// Reads every argument until the first error. It then checks the options together in order: the
// file or folder each command requires, import's single --mac, --mac against --all, repeated MACs,
// and the two password files. Returns the first message, or empty when the options hold.
std::string parseDeviceCommandOptions(const std::vector<std::string>& args, DeviceCommandOptions& options) {
  std::string error;
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    if (!takeOption(args, i, options, error)) error = "unknown option '" + args[i] + "' for " + options.command;
  }
  if (!error.empty()) return error;
  if (options.command == "upgrade" && !options.firmwareFile) return "upgrade needs the ROM file: --file F.rom";
  if (options.command == "export" && !options.exportFolder) return "export needs the folder: --to DIR";
  if (options.command == "import") {
    if (!options.configFile) return "import needs the configuration file: --file F";
    // The file goes to one device: which one must not depend on a search.
    if (options.all || options.macs.size() != 1) return "import takes exactly one device: --mac M";
  }
  // Exactly one of --all and --mac must be given: with both, all is true and macs is not empty;
  // with neither, both sides are false, and either case gives this error.
  if (options.all == !options.macs.empty()) return options.command + " needs the devices: --mac M (repeatable) or --all";
  // The same device twice would get the command twice.
  std::vector<std::string> sorted = options.macs;
  // Sorting brings equal texts together, so adjacent_find finds any repeat; for --mac A --mac B
  // --mac A the error names A.
  std::sort(sorted.begin(), sorted.end());
  if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end()) {
    return "--mac " + *twice + " is given twice";
  }
  // unlock is exempt from this check.
  if (options.command != "unlock" && options.devicePasswordFile && options.utilityPasswordFile) {
    return "--device-password-file and --utility-password-file exclude each other: in a management "
           "start the credential list gives the device passwords";
  }
  return "";
}
