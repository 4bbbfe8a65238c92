#pragma once

// A management start of ziv-cli, like the desktop program's login: the
// utility password (from a file or ZIV_UTILITY_PASSWORD) opens the device
// credential list of the program folder.

#include <filesystem>
#include <optional>
#include <ostream>

#include "access/DeviceCredentials.h"

class ProgramStartup;
class DeviceRegistry;

// False, with the reason on `err`, when the password cannot be read or is
// refused. No utility password given: a plain start, `credentials` stays
// empty.
bool loadManagementCredentials(const std::optional<std::filesystem::path>& utilityPasswordFile,
                               ProgramStartup& startup, const DeviceRegistry& manager,
                               std::optional<DeviceCredentials>& credentials, std::ostream& err);
