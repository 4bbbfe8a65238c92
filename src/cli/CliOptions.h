#pragma once

// The command line of ziv-cli.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "discovery/NetworkWatch.h"
#include "operations/RebootWaitController.h"

enum class OutputFormat { table, json, csv };

// A directed search instead of the broadcast: the device at one address
// (--ip), or the devices of a range (--range START-END). Both have passed the
// checks of the search windows.
struct DirectedSearchTarget {
  std::optional<std::string> address;
  std::optional<std::string> rangeStart;
  std::optional<std::string> rangeEnd;

  bool directed() const { return address || rangeStart; }
};

struct SearchOptions : DirectedSearchTarget {
  // Progress ticks and the time between them; none: the "cnt" and "rty"
  // settings, as in the desktop program.
  std::optional<int> retries;
  std::optional<int> intervalMs;
  std::optional<std::filesystem::path> dataDir;  // the program folder
  OutputFormat format = OutputFormat::table;
  bool login = false;  // the login pass after the search
  // Where the device password comes from: never the command line itself,
  // which every user of the machine can read in the process list.
  std::optional<std::filesystem::path> devicePasswordFile;
  // A management start: the utility password (first line of this file, or
  // the ZIV_UTILITY_PASSWORD environment variable) opens the device
  // credential list of the data folder.
  std::optional<std::filesystem::path> utilityPasswordFile;
  // --watch: search again and again, printing one JSON line per change,
  // until a stop signal; --interval then gives the seconds per search.
  bool watch = false;
  int watchIntervalSeconds = kDefaultWatchIntervalSeconds;
};

// The device commands (locate, unlock, reboot): each searches (by broadcast,
// or directed), then acts on the devices chosen by MAC or on all found.
struct DeviceCommandOptions : DirectedSearchTarget {
  std::string command;            // "locate", "unlock", "reboot", "upgrade", "export", "import"
  std::vector<std::string> macs;  // --mac, as MAC text (upper case, "-"), in the order given
  bool all = false;               // --all: every device found
  OutputFormat format = OutputFormat::table;
  std::optional<int> retries;     // the search, as for `search`
  std::optional<int> intervalMs;
  std::optional<std::filesystem::path> dataDir;
  // locate, reboot: the login password; unlock: the password to unlock
  // with. Else the ZIV_DEVICE_PASSWORD environment variable.
  std::optional<std::filesystem::path> devicePasswordFile;
  // A management start: the credential list gives the login passwords.
  std::optional<std::filesystem::path> utilityPasswordFile;
  int locateSeconds = 10;         // locate --seconds
  bool waitForReboot = false;     // reboot --wait
  // upgrade: the ROM file, --reboot, --canary K, --retry N, --verify V.
  std::optional<std::filesystem::path> firmwareFile;
  bool rebootAfterUpgrade = false;
  int canaryCount = 0;
  int upgradeRetries = 0;
  std::optional<std::string> verifyVersion;
  // export --to DIR: the folder of the exported files and manifest.json.
  std::optional<std::filesystem::path> exportFolder;
  // import --file F: the configuration file the device takes.
  std::optional<std::filesystem::path> configFile;
  // Not on the command line: the tests shorten the countdown.
  int rebootCountdownSeconds = RebootWaitController::kDefaultSeconds;
};

// --ip A or --range A-B at args[i] (either form of takeValue): true when it
// is one of them; an address the search windows would refuse, or both
// options together, sets `error` with the windows' message.
bool takeDirectedSearchOption(const std::vector<std::string>& args, std::size_t& i, DirectedSearchTarget& target,
                              std::string& error);

struct ParsedCommandLine {
  std::string command;  // "search", "locate", "unlock", "reboot", "help", "version"
  SearchOptions search;
  DeviceCommandOptions device;
  std::string error;    // set when the command line is not valid
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

bool isDeviceCommand(const std::string& command);
// The options after a device command's name, into `options` (whose command
// is set); the error text, empty when they are valid.
std::string parseDeviceCommandOptions(const std::vector<std::string>& args, DeviceCommandOptions& options);

// The help, naming `defaultFolder`: the program folder without --data-dir.
std::string usageText(const std::filesystem::path& defaultFolder);

// The help of one command, for `ziv-cli COMMAND --help`: manage and xrd07
// have their own; the others are in usageText. None for a word that is no
// command.
std::optional<std::string> commandUsageText(const std::string& command, const std::filesystem::path& defaultFolder);
// "table", "json" or "csv" into `format`; false for any other text.
bool parseOutputFormat(const std::string& value, OutputFormat& format);

// A `--help` (or -h) among a command's arguments.
bool asksForHelp(const std::vector<std::string>& commandArgs);

// "ziv-cli" and the build's version, one line.
std::string versionText();
