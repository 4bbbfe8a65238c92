/*
 * Reads the utility password from the given file or from ZIV_UTILITY_PASSWORD and, when there is
 * one, logs in through ProgramStartup to fill the device credential list. Each outcome is reported
 * on `err`.
 */
#include "cli/ManagementStart.h"

#include <string>

#include "app/ProgramStartup.h"
#include "cli/PasswordSource.h"
#include "registry/DeviceRegistry.h"

bool loadManagementCredentials(const std::optional<std::filesystem::path>& utilityPasswordFile,
                               ProgramStartup& startup, const DeviceRegistry& manager,
                               std::optional<DeviceCredentials>& credentials, std::ostream& err) {
  std::string utilityPassword;
  if (!passwordFromFileOrEnvironment(utilityPasswordFile, "ZIV_UTILITY_PASSWORD", utilityPassword, err)) {
    return false;
  }
  // An empty password with no file means a plain start. An empty password read from a named file
  // still goes on to the login.
  if (utilityPassword.empty() && !utilityPasswordFile) return true;
  DeviceCredentials loaded;
  loaded.defaultDevicePassword = manager.defaultDevicePassword();
  if (const platform::Result login = startup.managementLogin(utilityPassword, loaded); !login) {
    err << "ziv-cli: management start refused: " << login.reason() << std::endl;
    return false;
  }
  // Set only after the login succeeds, so a refusal leaves the caller's value unchanged.
  credentials = std::move(loaded);
  err << "ziv-cli: management start, " << credentials->devicePasswords.size()
      << " entries in the device credential list" << std::endl;
  return true;
}
