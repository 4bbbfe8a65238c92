#include "management/ManagementDatabaseFile.h"

#include <array>
#include <set>
#include <system_error>

#include "management/CppSQLite3DB.h"
#include "management/CppSQLite3Exception.h"
#include "management/DatabaseManager.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr std::array<const char*, 9> kRequiredObjects = {
    "deviceGroup", "searchRange", "property",        "policy_ip",        "policy_str",
    "device",      "policy_ip_view", "policy_str_view", "device_group_view"};

// Copies under a temporary name and links it into place, so that two
// programs starting together cannot both copy, and a copy cut short never
// looks like a database.
bool copyOnce(const std::filesystem::path& delivered, const std::filesystem::path& target, bool& copied,
              std::string& error) {
  copied = false;
  std::error_code status;
  if (std::filesystem::exists(target, status)) return true;
  if (!std::filesystem::is_regular_file(delivered, status)) {
    error = "The management database " + target.string() + " does not exist, and the delivered database " +
            delivered.string() + " to copy it from is missing.";
    return false;
  }
  std::filesystem::path partial = target;
  partial += ".part";
  std::filesystem::remove(partial, status);
  if (!std::filesystem::copy_file(delivered, partial, std::filesystem::copy_options::overwrite_existing, status)) {
    error = "Cannot copy the delivered management database " + delivered.string() + " to " + target.string() +
            ": " + status.message();
    return false;
  }
  std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               status);
  std::filesystem::create_hard_link(partial, target, status);
  const bool linked = !status;
  const bool lostRace = status == std::errc::file_exists;
  const std::string reason = status.message();
  std::filesystem::remove(partial, status);
  if (!linked && !lostRace) {
    error = "Cannot create the management database " + target.string() + ": " + reason;
    return false;
  }
  copied = linked;
  return true;
}

bool checkReadable(const std::filesystem::path& file, std::string& error) {
  std::error_code status;
  if (!std::filesystem::is_regular_file(file, status)) {
    error = "The management database " + file.string() + " is not a file.";
    return false;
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
        error = "The management database " + file.string() + " cannot be used: it has no table or view \"" +
                name + "\".";
        return false;
      }
    }
  } catch (const CppSQLite3Exception& failure) {
    error = "The management database " + file.string() + " cannot be read: " + failure.errorMessage();
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path deliveredManagementDatabase() {
  const std::filesystem::path folder = platform::executableFolder();
  const std::filesystem::path beside = folder / kManagementDatabaseName;
  std::error_code status;
  if (std::filesystem::exists(beside, status)) return beside;
  return folder.parent_path() / "share" / "ziv-search" / kManagementDatabaseName;
}

bool prepareManagementDatabase(const std::filesystem::path& programFolder, const std::filesystem::path& delivered,
                               std::filesystem::path& databaseFile, std::string& error, DatabaseCopy* copy) {
  databaseFile = programFolder / kManagementDatabaseName;
  bool copied = false;
  if (!copyOnce(delivered, databaseFile, copied, error)) return false;
  if (copy != nullptr) *copy = copied ? DatabaseCopy::copied : DatabaseCopy::alreadyThere;
  return checkReadable(databaseFile, error);
}

bool openManagementDatabase(DatabaseManager& database, const std::filesystem::path& programFolder,
                            std::string& error) {
  std::filesystem::path file;
  if (!prepareManagementDatabase(programFolder, deliveredManagementDatabase(), file, error)) return false;
  database.setPath(file.string());
  return true;
}
