/*
 * Entry point of `ziv-cli manage`. It parses the options, makes sure the program folder is ready,
 * then either runs the headless management service or opens the management database and passes it
 * to the edit commands. manageLogin gathers the utility password and performs the management login
 * for commands that must rewrite the protected login column.
 */
#include "cli/ManageCommand.h"

#include "app/ProgramStartup.h"
#include "cli/PasswordSource.h"
#include "cli/ProgramFolderStart.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDatabaseFile.h"

int runManageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ManageOptions options;
  if (const std::string error = parseManageOptions(args, options); !error.empty()) {
    err << "ziv-cli: " << error << "\n\n" << manageUsageText();
    // A command line that does not parse gives status 2 and the usage text, before the program
    // folder is touched.
    return 2;
  }
  ProgramStartup startup(options.dataDir);
  if (!programFolderReady(startup, err)) return 1;
  // The run subject branches off before this function opens the database, so only the edit path
  // opens it here.
  if (options.subject == "run") return runManagementService(options, startup, out, err);
  DatabaseManager database;
  if (const platform::Result opened = openManagementDatabase(database, startup.programFolder()); !opened) {
    err << "ziv-cli: " << opened.reason() << std::endl;
    return 1;
  }
  return runManageEdit(options, startup, database, out, err);
}

std::optional<ManageLogin> manageLogin(const ManageOptions& options, ProgramStartup& startup,
                                       const std::string& defaultDevicePassword, std::ostream& err) {
  ManageLogin login;
  if (!passwordFromFileOrEnvironment(options.utilityPasswordFile, "ZIV_UTILITY_PASSWORD", login.utilityPassword,
                                     err)) {
    return std::nullopt;
  }
  // Refused only when the password is empty and no file option was given. An empty password read
  // from a given file goes on to the management login.
  if (login.utilityPassword.empty() && !options.utilityPasswordFile) {
    err << "ziv-cli: manage " << options.subject
        << " needs a management start: --utility-password-file FILE or ZIV_UTILITY_PASSWORD" << std::endl;
    return std::nullopt;
  }
  login.credentials.defaultDevicePassword = defaultDevicePassword;
  // The login fills login.credentials. Its failure reason is printed, and no login is returned.
  if (const platform::Result refused = startup.managementLogin(login.utilityPassword, login.credentials); !refused) {
    err << "ziv-cli: management start refused: " << refused.reason() << std::endl;
    return std::nullopt;
  }
  return login;
}
