/*
 * Runs the credentials subcommand. parse() checks the arguments first. Then the program folder,
 * the utility password and, for set, the device password are obtained before a management login
 * opens the credential list. The list controller is created and shown; list prints its rows and
 * returns, while set and delete change one entry and write the list with save(). A failure returns
 * 1 and a rejected command line returns 2 with the usage text.
 */
#include "cli/CredentialsCommand.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "access/CredentialListController.h"
#include "access/DeviceCredentials.h"
#include "access/StartupGate.h"
#include "app/ProgramStartup.h"
#include "cli/CliOptions.h"
#include "cli/CliReporting.h"
#include "cli/OutputText.h"
#include "cli/PasswordSource.h"
#include "cli/ProgramFolderStart.h"
#include "registry/DeviceRegistry.h"

namespace {

// The exit statuses besides 0: 1 when a step fails or is refused, and 2 when parse() rejects the
// command line.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct CredentialsOptions {
  std::string action;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> utilityPasswordFile;
  std::optional<std::filesystem::path> devicePasswordFile;
  std::string mac;
  std::string ip;
  OutputFormat format = OutputFormat::table;
};

// Returns an empty string when the arguments hold, else the first message. The action word decides
// which options it accepts: --format only for list, --mac for set and delete, and --ip and
// --device-password-file only for set. Each option takes the next argument, which must not be
// empty, and a repeated option keeps its last value. Example: 'set --mac M --format json' fails
// with unknown option '--format' for credentials set.
std::string parse(const std::vector<std::string>& args, CredentialsOptions& options) {
  if (args.empty() || (args.front() != "list" && args.front() != "set" && args.front() != "delete")) {
    return "credentials needs list, set or delete";
  }
  options.action = args.front();
  const bool list = options.action == "list";
  const bool set = options.action == "set";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool known = arg == "--data-dir" || arg == "--utility-password-file" || (list && arg == "--format") ||
                       (!list && arg == "--mac") || (set && (arg == "--ip" || arg == "--device-password-file"));
    if (!known) return "unknown option '" + arg + "' for credentials " + options.action;
    if (i + 1 >= args.size() || args[i + 1].empty()) return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--data-dir") options.dataDir = value;
    if (arg == "--utility-password-file") options.utilityPasswordFile = value;
    if (arg == "--device-password-file") options.devicePasswordFile = value;
    if (arg == "--mac") options.mac = value;
    if (arg == "--ip") options.ip = value;
    if (arg == "--format" && !parseOutputFormat(value, options.format)) return "--format is table, json or csv";
  }
  // Checked after the loop, so the options may come in any order; list needs no --mac.
  if (!list && options.mac.empty()) return "credentials " + options.action + " needs --mac M";
  return {};
}

// Every format carries the same three fields per row, address first. JSON turns bytes that are not
// UTF-8 into U+FFFD instead of throwing, and CSV opens with a header line.
std::string formatRows(const std::vector<CredentialRow>& rows, OutputFormat format) {
  if (format == OutputFormat::json) {
    nlohmann::json list = nlohmann::json::array();
    for (const CredentialRow& row : rows) {
      list.push_back({{"ip", row.lastIp}, {"mac", row.mac}, {"userName", row.userName}});
    }
    return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  }
  if (format == OutputFormat::csv) {
    std::string text = csvLine({"ip", "mac", "userName"});
    for (const CredentialRow& row : rows) text += csvLine({row.lastIp, row.mac, row.userName});
    return text;
  }
  std::vector<std::vector<std::string>> cells;
  for (const CredentialRow& row : rows) cells.push_back({row.lastIp, row.mac, row.userName});
  return alignedTable({"IP address", "MAC address", "User name"}, cells);
}

}  // namespace

std::string credentialsUsageText() {
  return "Usage:\n"
         "  ziv-cli credentials list [--format table|json|csv] [common options]\n"
         "  ziv-cli credentials set --mac M|'*' [--ip A] [--device-password-file FILE] [common options]\n"
         "  ziv-cli credentials delete --mac M [common options]\n"
         "  common options: --utility-password-file FILE (else ZIV_UTILITY_PASSWORD), --data-dir DIR\n"
         "\n"
         "The device credential list custom.dat, which the utility password opens. list\n"
         "prints each entry's address, MAC and user, never a password. set gives the\n"
         "entry of M ('*' the default entry) the password of --device-password-file FILE\n"
         "(else ZIV_DEVICE_PASSWORD), 4 to 32 characters; a new entry needs --ip A.\n"
         "delete removes the entry of M; the default entry stays.\n";
}

int runCredentialsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CredentialsOptions options;
  if (const std::string error = parse(args, options); !error.empty()) {
    err << "ziv-cli: " << error << "\n\n" << credentialsUsageText();
    return kExitUsage;
  }
  // The program folder is checked before either password is read.
  ProgramStartup startup(options.dataDir);
  if (!programFolderReady(startup, err)) return kExitFailed;
  const std::optional<std::string> utilityPassword = requiredPassword(
      options.utilityPasswordFile, "ZIV_UTILITY_PASSWORD", "--utility-password-file", "the utility password", err);
  if (!utilityPassword) return kExitFailed;
  std::optional<std::string> devicePassword;
  // Only set reads a device password; list and delete never need one.
  if (options.action == "set") {
    devicePassword = requiredPassword(options.devicePasswordFile, "ZIV_DEVICE_PASSWORD", "--device-password-file",
                                      "the device password", err);
    if (!devicePassword) return kExitFailed;
  }
  DeviceCredentials credentials;
  // The login fills credentials, and the list then opens with the same utility password and the
  // startup key.
  if (const platform::Result login = startup.managementLogin(*utilityPassword, credentials); !login) {
    err << "ziv-cli: management start refused: " << login.reason() << std::endl;
    return kExitFailed;
  }
  DeviceRegistry manager;
  StderrMessageSink messages(err);
  CredentialListController list(manager, credentials, startup.programFolder() / StartupGate::kCredentialListFileName,
                                startup.key(), *utilityPassword, messages);
  list.create();
  list.show();
  // list returns before save() is called.
  if (options.action == "list") {
    out << formatRows(list.rows(), options.format);
    return 0;
  }
  // A refused set returns 1 with no message of its own here, while a failed delete names the MAC
  // it has no entry for.
  if (options.action == "set" && !list.setEntry(options.mac, options.ip, *devicePassword)) return kExitFailed;
  if (options.action == "delete" && !list.deleteEntry(options.mac)) {
    err << "ziv-cli: the list has no entry of " << options.mac << " to delete" << std::endl;
    return kExitFailed;
  }
  // Edits reach the file only through save(); a failed save gives 1.
  return list.save() ? 0 : kExitFailed;
}
