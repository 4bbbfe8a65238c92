/*
 * Runs `password init` and `password change`. parse turns the arguments into PasswordOptions or a
 * usage error, and runPasswordCommand readies the program folder. Then initPassword or
 * changePassword checks whether key.dat exists, reads the needed passwords from a file or the
 * environment, loads or makes the scrambling key and hands the work to the creation or change
 * controller. The exit status is 2 for a bad command line, 1 for any refusal or failure and 0 for
 * success.
 */
#include "cli/PasswordCommand.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "access/StartupGate.h"
#include "access/UtilityPasswordChangeController.h"
#include "access/UtilityPasswordCreationController.h"
#include "access/UtilityPasswordFile.h"
#include "app/ProgramStartup.h"
#include "cli/CliReporting.h"
#include "cli/PasswordSource.h"
#include "cli/ProgramFolderStart.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct PasswordOptions {
  std::string action;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> utilityPasswordFile;
  std::optional<std::filesystem::path> newPasswordFile;
};

// Returns the first problem as text, or empty when the line is fine. The action must come first.
// After it, each option takes the next argument as its value, and --new-password-file is known
// only to change. A repeated option keeps its last value, and an empty value counts as missing.
std::string parse(const std::vector<std::string>& args, PasswordOptions& options) {
  if (args.empty() || (args.front() != "init" && args.front() != "change")) return "password needs init or change";
  options.action = args.front();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::filesystem::path>* target = arg == "--data-dir"                ? &options.dataDir
                                                  : arg == "--utility-password-file" ? &options.utilityPasswordFile
                                                  : arg == "--new-password-file" && options.action == "change"
                                                      ? &options.newPasswordFile
                                                      : nullptr;
    if (target == nullptr) return "unknown option '" + arg + "' for password " + options.action;
    if (i + 1 >= args.size() || args[i + 1].empty()) return arg + " needs a value";
    *target = args[++i];
  }
  return {};
}

// The order is kept on purpose: the key.dat check first, then the password, and only then the
// scrambling key is loaded or made. A refused run or one without a password therefore leaves no
// key behind.
int initPassword(const PasswordOptions& options, ProgramStartup& startup, std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder = startup.programFolder();
  std::error_code ignored;
  // A key.dat in place guards custom.dat: nothing is touched then.
  if (std::filesystem::exists(folder / UtilityPasswordFile::kFileName, ignored)) {
    err << "ziv-cli: the utility password exists already (" << (folder / UtilityPasswordFile::kFileName).string()
        << "); change it with ziv-cli password change" << std::endl;
    return kExitFailed;
  }
  const std::optional<std::string> password = requiredPassword(
      options.utilityPasswordFile, "ZIV_UTILITY_PASSWORD", "--utility-password-file", "the new utility password", err);
  if (!password) return kExitFailed;
  if (!scramblingKeyReady(startup, err)) return kExitFailed;
  StderrMessageSink messages(err);
  // The file is bound to the folder and to the key just readied. The controller reports its
  // refusals through `messages`, which writes them to `err`.
  UtilityPasswordFile file(folder, startup.key());
  UtilityPasswordCreationController creation(file, messages);
  // There is no second edit to confirm with: the file is the confirmation.
  if (!creation.confirm(*password, *password)) return kExitFailed;
  // As on a first start: a credential list can only have been scrambled
  // under a password that is gone.
  std::filesystem::remove(folder / StartupGate::kCredentialListFileName, ignored);
  out << "The utility password is created: " << file.path().string() << std::endl;
  return 0;
}

// Mirrors init: key.dat must already exist. Both passwords are read before the key is touched: the
// current one from --utility-password-file or ZIV_UTILITY_PASSWORD, the new one from
// --new-password-file or ZIV_NEW_UTILITY_PASSWORD.
int changePassword(const PasswordOptions& options, ProgramStartup& startup, std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder = startup.programFolder();
  std::error_code ignored;
  if (!std::filesystem::exists(folder / UtilityPasswordFile::kFileName, ignored)) {
    err << "ziv-cli: there is no utility password in " << folder.string()
        << " yet; create it with ziv-cli password init" << std::endl;
    return kExitFailed;
  }
  const std::optional<std::string> current = requiredPassword(
      options.utilityPasswordFile, "ZIV_UTILITY_PASSWORD", "--utility-password-file", "the current utility password", err);
  if (!current) return kExitFailed;
  const std::optional<std::string> newPassword = requiredPassword(
      options.newPasswordFile, "ZIV_NEW_UTILITY_PASSWORD", "--new-password-file", "the new utility password", err);
  if (!newPassword) return kExitFailed;
  if (!scramblingKeyReady(startup, err)) return kExitFailed;
  StderrMessageSink messages(err);
  UtilityPasswordFile file(folder, startup.key());
  std::string running = *current;
  UtilityPasswordChangeController change(file, running, messages, {});
  // A confirm that passes can still leave a write error, so both are checked before success is
  // printed.
  if (!change.confirm(*current, *newPassword, *newPassword) || !change.writeError().empty()) return kExitFailed;
  out << "The utility password is changed; the device credential list is kept under it" << std::endl;
  return 0;
}

}  // namespace

std::string passwordUsageText() {
  return "Usage:\n"
         "  ziv-cli password init [--utility-password-file FILE] [--data-dir DIR]\n"
         "  ziv-cli password change [--utility-password-file FILE] [--new-password-file FILE]\n"
         "                          [--data-dir DIR]\n"
         "\n"
         "init creates the utility password (4 to 32 characters) in the program folder:\n"
         "the first line of --utility-password-file FILE, else ZIV_UTILITY_PASSWORD. It is\n"
         "refused while key.dat exists. change replaces it: the current one as for init,\n"
         "the new one from --new-password-file FILE, else ZIV_NEW_UTILITY_PASSWORD; the\n"
         "device credential list custom.dat is rewritten under the new one.\n";
}

// A usage error prints the usage text and returns 2 before anything touches the disk, and a folder
// problem returns 1. Any action that got past parse and is not init is change.
int runPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PasswordOptions options;
  if (const std::string error = parse(args, options); !error.empty()) {
    err << "ziv-cli: " << error << "\n\n" << passwordUsageText();
    return kExitUsage;
  }
  ProgramStartup startup(options.dataDir);
  if (!programFolderReady(startup, err)) return kExitFailed;
  if (options.action == "init") return initPassword(options, startup, out, err);
  return changePassword(options, startup, out, err);
}
