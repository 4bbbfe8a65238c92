#pragma once

// Where the management database lives. The build delivers an empty one
// beside the executables; the program works on its own copy in the program
// folder, made the first time it is needed and never overwritten after,
// since it holds the user's groups, policies and devices.

#include <filesystem>
#include <string>

#include "access/Scrambler.h"
#include "platform/Result.h"

class DatabaseManager;

constexpr const char* kManagementDatabaseName = "ZIVManagement.sqlite";

// Beside the executable, or in the installed share folder next to its bin
// folder when the executable has none beside it.
std::filesystem::path deliveredManagementDatabase();

// What becoming ready took.
enum class DatabaseCopy { alreadyThere, copied };

struct PreparedDatabase {
  std::filesystem::path file;  // programFolder/ZIVManagement.sqlite
  DatabaseCopy copy;
};

// Copies `delivered` to programFolder/ZIVManagement.sqlite unless a file of
// that name exists, then checks that the program folder's file opens and
// holds every table and view the console reads. A failure, naming the file,
// when the delivered file is missing, the copy fails, or the database
// cannot be read.
platform::ResultOf<PreparedDatabase> prepareManagementDatabase(const std::filesystem::path& programFolder,
                                                               const std::filesystem::path& delivered);

// At start: prepareManagementDatabase with the delivered file, then the
// database manager is pointed at the program folder's file.
platform::Result openManagementDatabase(DatabaseManager& database, const std::filesystem::path& programFolder);

// Opening the management console, the same for the window and for the
// headless run: the database opened as above, its login column protected
// under the installation's key and the utility password of this management
// start.
platform::Result openManagementConsoleDatabase(DatabaseManager& database, const std::filesystem::path& programFolder,
                                               const ScramblingKey& key, const std::string& utilityPassword);
