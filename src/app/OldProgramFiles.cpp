/*
 * Takes the program's files over from an old folder into the program folder, once.
 * moveOldProgramFiles does nothing when the folders are the same or when the new folder already
 * holds any listed name. Otherwise it moves each listed name that is present in the old folder
 * with moveOne and builds one log text of what moved and what failed. isPresent uses
 * symlink_status, so a dangling link still counts as present.
 */
#include "app/OldProgramFiles.h"

#include <system_error>

#include "access/DeviceCredentialFile.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "app/ColumnSetFile.h"
#include "app/ProgramRuntime.h"

namespace fs = std::filesystem;

namespace {

bool isPresent(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// A rename when both folders are on one file system; otherwise a copy that
// never replaces anything, and the original goes only when the copy is whole.
bool moveOne(const fs::path& from, const fs::path& to, std::string& reason) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return true;
  // Any rename failure other than a cross-device link is final; only that one falls back to
  // copying.
  if (error != std::errc::cross_device_link) {
    reason = error.message();
    return false;
  }
  fs::copy(from, to, fs::copy_options::recursive, error);
  if (error) {
    reason = error.message();
    // The partial copy is removed; reason already holds the copy's error, so the error of this
    // removal is not reported.
    fs::remove_all(to, error);
    return false;
  }
  fs::remove_all(from, error);
  return true;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

const std::vector<std::string>& programFileNames() {
  static const std::vector<std::string> names{UtilityPasswordFile::kFileName,       kDeviceCredentialFileName,
                                              ColumnSetFile::kFileName,             ProgramRuntime::kLogFolderName,
                                              "HOSTENTRIES", ScramblingKeyFile::kFileName};
  return names;
}

std::string moveOldProgramFiles(const fs::path& oldFolder, const fs::path& newFolder) {
  std::error_code error;
  // With an error code, equivalent reads as false when a path is missing, so a missing old folder
  // goes on and finds nothing to move.
  if (oldFolder.empty() || fs::equivalent(oldFolder, newFolder, error)) return {};
  for (const std::string& name : programFileNames()) {
    if (isPresent(newFolder / name)) return {};
  }
  std::vector<std::string> moved;
  std::vector<std::string> failed;
  for (const std::string& name : programFileNames()) {
    if (!isPresent(oldFolder / name)) continue;
    std::string reason;
    if (moveOne(oldFolder / name, newFolder / name, reason)) {
      moved.push_back(name);
    } else {
      failed.push_back(name + " (" + reason + ")");
    }
  }
  std::string record;
  const std::string fromTo = " from " + oldFolder.string() + " to " + newFolder.string() + ".";
  // Example: moving A and B while C fails gives "Moved A, B from X to Y. Could not move C (reason)
  // from X to Y."
  if (!moved.empty()) record = "Moved " + joined(moved) + fromTo;
  if (!failed.empty()) {
    record += (record.empty() ? "" : " ") + std::string("Could not move ") + joined(failed) + fromTo;
  }
  return record;
}
