/*
 * Makes sure the program folder holds a usable copy of the management database and points the
 * database manager at it. copyOnce copies the delivered file only when nothing of that name is
 * there, and checkReadable then opens whatever file is there and checks that it lists every
 * required table and view. prepareManagementDatabase chains the two. openManagementDatabase gives
 * it the path from deliveredManagementDatabase and sets the manager's path only on success, and
 * openManagementConsoleDatabase adds the login column protection after that.
 */
#include "management/ManagementDatabaseFile.h"

#include <array>
#include <set>
#include <system_error>

#include "management/CppSQLite3DB.h"
#include "management/CppSQLite3Exception.h"
#include "management/DatabaseManager.h"
#include "management/LoginColumnProtection.h"
#include "platform/ProgramFolder.h"

namespace {

// Only the names are checked, not their columns: a file missing any of these nine objects is
// refused, and extra objects are ignored.
constexpr std::array<const char*, 9> kRequiredObjects = {
    "deviceGroup", "searchRange", "property",        "policy_ip",        "policy_str",
    "device",      "policy_ip_view", "policy_str_view", "device_group_view"};

// Copies under a temporary name and links it into place, so that two
// programs starting together cannot both copy, and a copy cut short never
// looks like a database.
platform::ResultOf<DatabaseCopy> copyOnce(const std::filesystem::path& delivered,
                                          const std::filesystem::path& target) {
  using Copy = platform::ResultOf<DatabaseCopy>;
  std::error_code status;
  // Anything by that name counts as there, even a folder, which checkReadable then refuses; an
  // error while checking reads as absent, and the copy is tried.
  if (std::filesystem::exists(target, status)) return DatabaseCopy::alreadyThere;
  if (!std::filesystem::is_regular_file(delivered, status)) {
    return Copy::failure("The management database " + target.string() + " does not exist, and the delivered database " +
                         delivered.string() + " to copy it from is missing.");
  }
  std::filesystem::path partial = target;
  partial += ".part";
  // Clears a part file left by an earlier copy that was cut short, so the copy starts from
  // nothing.
  std::filesystem::remove(partial, status);
  if (!std::filesystem::copy_file(delivered, partial, std::filesystem::copy_options::overwrite_existing, status)) {
    return Copy::failure("Cannot copy the delivered management database " + delivered.string() + " to " +
                         target.string() + ": " + status.message());
  }
  // Gives the owner read and write whatever permissions the copy came with; a failure here goes
  // unreported, since status is overwritten below.
  std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               status);
  // The target either appears whole or not at all; if another program linked first, this fails
  // with file_exists and that program's copy is used.
  std::filesystem::create_hard_link(partial, target, status);
  const bool linked = !status;
  const bool lostRace = status == std::errc::file_exists;
  // Taken now, since the remove below overwrites status.
  const std::string reason = status.message();
  // The part name is dropped whatever happened; after a link, the target still names the copied
  // data.
  std::filesystem::remove(partial, status);
  if (!linked && !lostRace) {
    return Copy::failure("Cannot create the management database " + target.string() + ": " + reason);
  }
  return linked ? DatabaseCopy::copied : DatabaseCopy::alreadyThere;
}

platform::Result checkReadable(const std::filesystem::path& file) {
  std::error_code status;
  if (!std::filesystem::is_regular_file(file, status)) {
    return platform::Result::failure("The management database " + file.string() + " is not a file.");
  }
  try {
    CppSQLite3DB db;
    db.open(file.string());
    std::set<std::string> present;
    CppSQLite3Query rows = db.executeQuery("select name from sqlite_master where type in ('table','view');");
    for (; !rows.atEnd(); rows.next()) present.insert(rows.textValue("name", ""));
    rows.finish();
    for (const char* name : kRequiredObjects) {
      if (!present.contains(name)) {
        return platform::Result::failure("The management database " + file.string() +
                                         " cannot be used: it has no table or view \"" + name + "\".");
      }
    }
  } catch (const CppSQLite3Exception& failure) {
    // Opening or querying a file that is not a SQLite database ends here, with the library's
    // message.
    return platform::Result::failure("The management database " + file.string() +
                                     " cannot be read: " + failure.errorMessage());
  }
  return platform::Result::success();
}

}  // namespace

std::filesystem::path deliveredManagementDatabase() {
  const std::filesystem::path folder = platform::executableFolder();
  const std::filesystem::path beside = folder / kManagementDatabaseName;
  std::error_code status;
  // When neither file exists, the share path is still returned and copyOnce reports it missing;
  // for an executable in /opt/app/bin that path is /opt/app/share/ziv-search/ZIVManagement.sqlite.
  if (std::filesystem::exists(beside, status)) return beside;
  return folder.parent_path() / "share" / "ziv-search" / kManagementDatabaseName;
}

platform::ResultOf<PreparedDatabase> prepareManagementDatabase(const std::filesystem::path& programFolder,
                                                               const std::filesystem::path& delivered) {
  const std::filesystem::path file = programFolder / kManagementDatabaseName;
  const platform::ResultOf<DatabaseCopy> copy = copyOnce(delivered, file);
  if (!copy) return platform::ResultOf<PreparedDatabase>::failure(copy.reason());
  // Runs on every start, not only after a copy, so a damaged file kept from an earlier run is
  // refused too.
  if (platform::Result readable = checkReadable(file); !readable) return readable;
  return PreparedDatabase{file, copy.value()};
}

platform::Result openManagementDatabase(DatabaseManager& database, const std::filesystem::path& programFolder) {
  const platform::ResultOf<PreparedDatabase> prepared =
      prepareManagementDatabase(programFolder, deliveredManagementDatabase());
  if (!prepared) return platform::Result::failure(prepared.reason());
  // Reached only after the file checked readable; on failure the manager keeps whatever path it
  // had.
  database.setPath(prepared.value().file.string());
  return platform::Result::success();
}

platform::Result openManagementConsoleDatabase(DatabaseManager& database, const std::filesystem::path& programFolder,
                                               const ScramblingKey& key, const std::string& utilityPassword) {
  if (platform::Result opened = openManagementDatabase(database, programFolder); !opened) return opened;
  // Set only once the database opened; on failure no protection is installed.
  database.setLoginProtection(LoginColumnProtection(key, utilityPassword));
  return platform::Result::success();
}
