/*
 * Turns the ziv-cli argument list into a ParsedCommandLine. Help and version words are caught
 * first, and device commands go to their own option parser. Only "search" is parsed here, option
 * by option, stopping at the first error. Addresses for a directed search pass the same checks as
 * the search windows, so a bad address is refused before anything is sent. After the loop, the
 * rules that span options are applied: the --watch conflicts and the two password files excluding
 * each other. The full help, the per-command help, the version line and the output-format word are
 * also produced here.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>

#include "cli/AssignIpOptions.h"
#include "cli/CliArguments.h"
#include "cli/CredentialsCommand.h"
#include "cli/ManageOptions.h"
#include "cli/PasswordCommand.h"
#include "cli/Xrd07Command.h"
#include "common/StringTable.h"
#include "version/ProjectVersion.h"
#include "discovery/DirectedSearchInput.h"

namespace {

// The search windows' refusal, with the address it is about when the
// window would focus one.
std::string refusal(const std::string& option, const std::string& value, const DirectedInputCheck& check) {
  // The message text comes from the string table by the check's messageId. The option and the raw
  // value lead it, so the user sees what was refused.
  std::string text = option + " " + value + ": " + stringResource(check.messageId);
  // A field hint is added only when the check focuses the start or end field; for example, a check
  // focusing the end gives "--range A-B: <message> (the end address)".
  if (check.focus == AddressField::start) text += " (the start address)";
  if (check.focus == AddressField::end) text += " (the end address)";
  return text;
}

// Only an address accepted by checkSearchAddress is stored. On refusal options.address keeps its
// earlier value and only `error` is set.
void takeAddress(const std::string& value, DirectedSearchTarget& options, std::string& error) {
  if (const DirectedInputCheck check = checkSearchAddress(value); !check.accepted()) {
    error = refusal("--ip", value, check);
    return;
  }
  options.address = value;
}

void takeRange(const std::string& value, DirectedSearchTarget& options, std::string& error) {
  const std::size_t dash = value.find('-');
  // Exactly one '-' is required. No dash, or a second one after the first, is refused before any
  // address check.
  if (dash == std::string::npos || value.find('-', dash + 1) != std::string::npos) {
    error = "--range takes two dotted IPv4 addresses joined by '-', not '" + value + "'";
    return;
  }
  const std::string start = value.substr(0, dash);
  const std::string end = value.substr(dash + 1);
  // Both halves are checked together as one range before either is stored, so a refused range
  // leaves rangeStart and rangeEnd unset.
  if (const DirectedInputCheck check = checkSearchRange(start, end); !check.accepted()) {
    error = refusal("--range", value, check);
    return;
  }
  options.rangeStart = start;
  options.rangeEnd = end;
}

// With --watch, --interval counts the seconds between searches; a watch
// is a broadcast search with no login pass and no end.
void takeWatchOptions(SearchOptions& options, std::string& error) {
  // The conflicts are tested in this order and only the first one found is reported.
  if (options.directed()) {
    error = "--watch searches by broadcast: not with --ip or --range";
  } else if (options.login) {
    error = "--watch does not log in: not with --login";
  } else if (options.retries) {
    error = "--watch searches once per interval: not with --retries";
  } else if (options.intervalMs) {
    // With no conflict, an --interval value is moved to watchIntervalSeconds and intervalMs is
    // cleared. So "--watch --interval 30" listens 30 seconds per search instead of ticking every
    // 30 ms. Without --interval the default watch interval stays.
    options.watchIntervalSeconds = *options.intervalMs;
    options.intervalMs.reset();
  }
}

}  // namespace

// Returns false only when args[i] is neither --ip nor --range, so the caller can go on to other
// options. It returns true for either option even when `error` ends up set.
bool takeDirectedSearchOption(const std::vector<std::string>& args, std::size_t& i, DirectedSearchTarget& target,
                              std::string& error) {
  std::string value;
  if (takeValue(args, i, "--ip", value, error)) {
    // The address is checked only when takeValue found a value; a missing value has already set
    // the error.
    if (error.empty()) takeAddress(value, target, error);
  } else if (takeValue(args, i, "--range", value, error)) {
    if (error.empty()) takeRange(value, target, error);
  } else {
    return false;
  }
  // The exclusion is tested after each take, so whichever of --ip and --range comes second is
  // refused. A repeated --ip or --range just replaces the earlier target.
  if (error.empty() && target.address && target.rangeStart) {
    error = "--ip and --range exclude each other: one directed search at a time";
  }
  return true;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  // No arguments at all shows the general help, just as the help words do.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    parsed.command = "help";
    return parsed;
  }
  if (args[0] == "--version") {
    parsed.command = "version";
    return parsed;
  }
  parsed.command = args[0];
  // Device commands parse every later argument with their own parser. Only parsed.device and
  // parsed.error are filled, and parsed.search keeps its defaults.
  if (isDeviceCommand(parsed.command)) {
    parsed.device.command = parsed.command;
    // The arguments after the command word are copied into a new vector for the device parser.
    parsed.error = parseDeviceCommandOptions({args.begin() + 1, args.end()}, parsed.device);
    return parsed;
  }
  // Any other word is refused here as an unknown command.
  if (parsed.command != "search") {
    parsed.error = "unknown command '" + parsed.command + "'";
    return parsed;
  }
  SearchOptions& options = parsed.search;
  // The loop stops at the first error. takeValue may move i past a separate value, and the loop's
  // ++i then moves to the next option.
  for (std::size_t i = 1; i < args.size() && parsed.error.empty(); ++i) {
    std::string value;
    int number = 0;
    if (takeValue(args, i, "--retries", value, parsed.error)) {
      // A count below 1, or text that is not a whole number, is refused; for example "--retries 0"
      // and "--retries 3x" both fail. `number` is still stored, but the error marks the whole
      // result invalid.
      if (parsed.error.empty() && (!parseInt(value, number) || number < 1)) {
        parsed.error = "--retries takes a whole number of at least 1, not '" + value + "'";
      }
      // A later --retries overwrites an earlier one, so the last one on the line wins.
      options.retries = number;
    } else if (takeValue(args, i, "--interval", value, parsed.error)) {
      if (parsed.error.empty() && (!parseInt(value, number) || number < 1)) {
        // Same rule as --retries: for example "--interval 250" gives 250, while "--interval -5" is
        // refused.
        parsed.error = "--interval takes milliseconds (at least 1), not '" + value + "'";
      }
      options.intervalMs = number;
    } else if (takeValue(args, i, "--data-dir", value, parsed.error)) {
      // "--data-dir=" with nothing after the sign gives an empty value, which is refused here. A
      // separate empty argument is refused the same way.
      if (parsed.error.empty() && value.empty()) parsed.error = "--data-dir needs a folder";
      options.dataDir = value;
    } else if (args[i] == "--login") {
      // --login and --watch are bare flags. A form such as "--login=yes" does not match and falls
      // through to the unknown-option error.
      options.login = true;
    } else if (args[i] == "--watch") {
      options.watch = true;
    } else if (takeValue(args, i, "--device-password-file", value, parsed.error)) {
      // An empty file name is refused in either form; whether the file exists is not checked here.
      if (parsed.error.empty() && value.empty()) parsed.error = "--device-password-file needs a file";
      options.devicePasswordFile = value;
    } else if (args[i] == "--device-password" || args[i].rfind("--device-password=", 0) == 0) {
      parsed.error =
          "a password on the command line is visible to every user of this machine: use "
          "--device-password-file FILE or the ZIV_DEVICE_PASSWORD environment variable";
    } else if (takeValue(args, i, "--utility-password-file", value, parsed.error)) {
      if (parsed.error.empty() && value.empty()) parsed.error = "--utility-password-file needs a file";
      options.utilityPasswordFile = value;
    } else if (args[i] == "--utility-password" || args[i].rfind("--utility-password=", 0) == 0) {
      parsed.error =
          "a password on the command line is visible to every user of this machine: use "
          "--utility-password-file FILE or the ZIV_UTILITY_PASSWORD environment variable";
    } else if (takeDirectedSearchOption(args, i, options, parsed.error)) {
    } else if (takeValue(args, i, "--format", value, parsed.error)) {
      // An unknown format word is reported only when takeValue has not already set a missing-value
      // error. parseOutputFormat leaves format unchanged when it fails.
      if (!parseOutputFormat(value, options.format) && parsed.error.empty()) {
        parsed.error = "--format is table, json or csv, not '" + value + "'";
      }
    } else {
      // Anything else, including a stray value with no option before it, ends parsing with an
      // error naming that argument.
      parsed.error = "unknown option '" + args[i] + "'";
    }
  }
  // The watch conflicts are checked only after every option has been read, so option order does
  // not matter: "--ip A --watch" and "--watch --ip A" are both refused.
  if (parsed.error.empty() && options.watch) takeWatchOptions(options, parsed.error);
  // A management start takes the device passwords from the credential list, so an explicit device
  // password file cannot be given beside it.
  if (parsed.error.empty() && options.devicePasswordFile && options.utilityPasswordFile) {
    parsed.error = "--device-password-file and --utility-password-file exclude each other: in a management "
                   "start the credential list gives the device passwords";
  }
  return parsed;
}

// One line: the fixed "ziv-cli " prefix, the build version, and a newline.
std::string versionText() { return std::string("ziv-cli ") + kProjectVersion + "\n"; }

std::string usageText(const std::filesystem::path& defaultFolder) {
  // The help is a single concatenated string. The assign-ip section and the default folder are
  // inserted at run time, and each literal piece before an inserted part ends in a newline, so the
  // inserted text starts its own line.
  return "Usage:\n"
         "  ziv-cli --help | --version\n"
         "  ziv-cli search [--retries N] [--interval MS] [--data-dir DIR]\n"
         "                 [--format table|json|csv] [--login [--device-password-file FILE]]\n"
         "                 [--utility-password-file FILE] [--ip A | --range A-B]\n"
         "  ziv-cli search --watch [--interval S] [--data-dir DIR]\n"
         "  ziv-cli locate (--mac M)... [--seconds N] [device options]\n"
         "  ziv-cli unlock (--mac M)... [--device-password-file FILE] [device options]\n"
         "  ziv-cli reboot (--mac M)... [--wait] [device options]\n"
         "  ziv-cli upgrade --file F.rom (--mac M)... [--reboot] [--canary K] [--retry N]\n"
         "                  [--verify VERSION] [device options]\n"
         "  ziv-cli export --to DIR (--mac M)... | --all [device options]\n"
         "  ziv-cli import --file F --mac M [device options]\n"
         "  ziv-cli assign-ip (--mac M)... | --all (--ip A | --start A | --dhcp) [...]\n"
         "  ziv-cli assign-ip --plan FILE.csv [--dry-run] [device options]\n"
         "  ziv-cli manage run|groups|ranges|policies|devices|settings [...]  (ziv-cli manage\n"
         "                  --help for its own help)\n"
         "  ziv-cli xrd07 backup|restore|read|write --port PATH [...]  (ziv-cli xrd07 --help\n"
         "                  for its own help)\n"
         "  ziv-cli password init|change [...]  the utility password without a display\n"
         "                  (ziv-cli password --help for its own help)\n"
         "  ziv-cli credentials list|set|delete [...]  the device credential list without a\n"
         "                  display (ziv-cli credentials --help for its own help)\n"
         "  ziv-cli COMMAND --help   the help of one command\n"
         "\n"
         "Searches every network adapter for ZIV devices by broadcast (or asks only\n"
         "the addresses of --ip or --range) and prints one device per line in MAC\n"
         "order. Progress goes to standard error.\n"
         "\n"
         "  --ip A          ask only the device at address A (a directed search)\n"
         "  --range A-B     ask every address from A to B, 10 ms apart: A and B share\n"
         "                  their first two numbers; within one third number from A's\n"
         "                  last number to B's, across third numbers .1 to .255 of\n"
         "                  each and .1 to B's last number of the last. Neither may\n"
         "                  end in .0 or .255. Invalid addresses exit with status 2\n"
         "                  before anything is sent\n"
         "  --retries N     progress ticks of the search (default: the setting \"cnt\")\n"
         "  --interval MS   milliseconds between ticks (default: the setting \"rty\")\n"
         "  --data-dir DIR  the program folder: activity log in DIR/LOGFILES, key.dat,\n"
         "                  custom.dat (default: $XDG_DATA_HOME/ziv-search, else\n"
         "                  ~/.local/share/ziv-search, shared with ziv-search)\n"
         "  --format F      table (default), json or csv\n"
         "  --login         after the search, log in to every device found and read its\n"
         "                  settings and information (JSON adds loginState and infoMap)\n"
         "  --device-password-file FILE\n"
         "                  the device password, first line of FILE; else the\n"
         "                  ZIV_DEVICE_PASSWORD environment variable; else the default\n"
         "  --utility-password-file FILE\n"
         "                  a management start: the utility password, first line of\n"
         "                  FILE (else the ZIV_UTILITY_PASSWORD environment variable),\n"
         "                  is checked against key.dat in the program folder and opens\n"
         "                  the device credential list custom.dat, which then gives\n"
         "                  each device its login password. The utility password\n"
         "                  is created by ziv-search on its first start or by\n"
         "                  ziv-cli password init; until then a management start is\n"
         "                  refused\n"
         "  --watch         search by broadcast again and again until Ctrl+C and print\n"
         "                  one JSON line per change: a device appeared, changed its\n"
         "                  address, firmware or model, or stopped answering for three\n"
         "                  searches in a row; --interval S gives the seconds each\n"
         "                  search listens (default 10)\n"
         "\n"
         "Device commands: each searches first (by broadcast, or --ip/--range as\n"
         "above), logs in to the chosen devices, then acts on them and prints one\n"
         "result per device (OK or Fail).\n"
         "  --mac M         a device by its MAC address (00-1C-5A-00-00-01), repeatable;\n"
         "                  a MAC the search did not find is an error, and nothing is done\n"
         "  --all           every device found\n"
         "  --ip A, --range A-B, --retries N, --interval MS, --data-dir DIR, --format F,\n"
         "  --utility-password-file FILE   as for search\n"
         "  --device-password-file FILE\n"
         "                  locate, reboot: the login password (else ZIV_DEVICE_PASSWORD,\n"
         "                  else the default or the credential list); unlock: the\n"
         "                  password to unlock with (else ZIV_DEVICE_PASSWORD; needed)\n"
         "  locate          the device signals its position for N seconds (--seconds,\n"
         "                  default 10), then stops\n"
         "  unlock          logs in with the given password; a device refusing it\n"
         "                  stays locked (\"Unlock failed.\")\n"
         "  reboot          restarts the devices; with --wait, counts down 45 seconds,\n"
         "                  searches again and reports which devices came back\n"
         "  upgrade         sends the ROM file (--file) to the devices, at most ten at a\n"
         "                  time, and has them write it; a progress line per change on\n"
         "                  standard error; OK only for devices that wrote it\n"
         "    --reboot      then restarts the devices that succeeded\n"
         "    --canary K    upgrades the first K devices, reboots them and searches\n"
         "                  again; the others follow only when all K succeeded and\n"
         "                  came back\n"
         "    --retry N     devices that ended in a time-out or a broken or refused\n"
         "                  data connection run again, up to N times\n"
         "    --verify V    restarts the devices that succeeded, counts down 45 seconds,\n"
         "                  searches again, logs in and fails those not reporting\n"
         "                  firmware V on their information page\n"
         "  export          downloads each device's configuration through its web server\n"
         "                  into DIR (--to) as <MAC>-config.ini, one device after the\n"
         "                  other, and keeps DIR/manifest.json (MAC, address, model,\n"
         "                  firmware, file, size, SHA-256, time of each device's last\n"
         "                  export). A failed export leaves an earlier file in place\n"
         "  import          uploads the configuration file (--file) to the one device\n"
         "                  (--mac), which confirms it and restarts\n"
         "                  The web login form's user name and password are the\n"
         "                  settings \"web_user\" (default admin) and \"web_password\"\n" +
         assignIpUsageText() +
         "\n"
         "Program folder (without --data-dir): " +
         defaultFolder.string() +
         "\n"
         "\n"
         "The settings (search ticks, connection and protocol time-outs) are those of\n"
         "ziv-search, with its defaults: $XDG_CONFIG_HOME/BRELLIC/ZIVSearch.ini, else\n"
         "~/.config/BRELLIC/ZIVSearch.ini. --retries and --interval override them.\n"
         "\n"
         "Exit status: 0 done (device commands: every chosen device succeeded),\n"
         "1 could not start (device commands: a device failed, or none was found),\n"
         "2 invalid command line, 3 the search ports are held by another program.\n";
}

std::optional<std::string> commandUsageText(const std::string& command, const std::filesystem::path& defaultFolder) {
  // Only manage's text gets a "Usage:" heading added here. The xrd07, password and credentials
  // texts are returned as they are.
  if (command == "manage") return "Usage:\n" + manageUsageText();
  if (command == "xrd07") return xrd07UsageText();
  if (command == "password") return passwordUsageText();
  if (command == "credentials") return credentialsUsageText();
  // search, assign-ip and every device command share the full help, so "ziv-cli reboot --help"
  // prints the same text as "ziv-cli --help".
  if (command == "search" || command == "assign-ip" || isDeviceCommand(command)) return usageText(defaultFolder);
  // Any other word gives no text.
  return std::nullopt;
}

bool asksForHelp(const std::vector<std::string>& commandArgs) {
  // Any position counts, even one that would otherwise be read as an option's value; for example
  // "search --ip --help" asks for help.
  return std::any_of(commandArgs.begin(), commandArgs.end(),
                     [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

bool parseOutputFormat(const std::string& value, OutputFormat& format) {
  // Only these exact lower-case words match, so "JSON" or "Table" returns false.
  if (value == "table") {
    format = OutputFormat::table;
  } else if (value == "json") {
    format = OutputFormat::json;
  } else if (value == "csv") {
    format = OutputFormat::csv;
  } else {
    return false;
  }
  return true;
}
