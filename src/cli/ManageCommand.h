#pragma once

// `ziv-cli manage`: lists and edits the management database, or runs the
// management console headless.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "access/DeviceCredentials.h"
#include "cli/ManageOptions.h"

class DatabaseManager;
class ProgramStartup;

// The exit status: 0 done, 1 refused or failed, 2 a wrong command line.
int runManageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A management start for `manage`: the credential list and the utility
// password that protects the database's login column.
struct ManageLogin {
  DeviceCredentials credentials;
  std::string utilityPassword;
};
// None, with the reason on `err`, when no utility password was given or it
// is refused.
std::optional<ManageLogin> manageLogin(const ManageOptions& options, ProgramStartup& startup,
                                       const std::string& defaultDevicePassword, std::ostream& err);

// The headless console (ManageRun.cpp).
int runManagementService(const ManageOptions& options, ProgramStartup& startup, std::ostream& out, std::ostream& err);
// Lists and edits (ManageEdits.cpp).
int runManageEdit(const ManageOptions& options, ProgramStartup& startup, DatabaseManager& database,
                  std::ostream& out, std::ostream& err);
