/*
 * Finds and creates the folder for the user's files. currentProgramFolderEnvironment takes a
 * snapshot of the environment variables and, under sudo, root's home from the user database.
 * defaultProgramFolder applies the rule to that snapshot alone, so it can be run with any inputs.
 * createPrivateFolder then makes the chosen path.
 */
#include "platform/ProgramFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

constexpr const char* kFolderName = "ziv-search";

// Unset gives nullopt, and a variable that is set but empty gives an empty string; isAbsolute
// rejects both.
std::optional<std::string> variable(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

bool isAbsolute(const std::optional<std::string>& value) { return value && !value->empty() && value->front() == '/'; }

}  // namespace

std::filesystem::path executableFolder() {
  std::error_code error;
  // /proc/self/exe links to the running executable; any error, such as a missing /proc, gives an
  // empty path.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
}

ProgramFolderEnvironment currentProgramFolderEnvironment() {
  ProgramFolderEnvironment environment;
  environment.xdgDataHome = variable("XDG_DATA_HOME");
  environment.home = variable("HOME");
  // Both must hold. Root without SUDO_UID, as in a root login, uses its own HOME like any user.
  environment.underSudo = geteuid() == 0 && variable("SUDO_UID").has_value();
  if (environment.underSudo) {
    if (const passwd* root = getpwuid(0); root != nullptr && root->pw_dir != nullptr) {
      environment.rootHome = root->pw_dir;
    }
  }
  return environment;
}

std::filesystem::path defaultProgramFolder(const ProgramFolderEnvironment& environment) {
  if (environment.underSudo) {
    // Under sudo, the invoking user's HOME and XDG_DATA_HOME are not used, even when root's home
    // is unknown.
    if (environment.rootHome.empty()) return {};
    return std::filesystem::path(environment.rootHome) / ".local" / "share" / kFolderName;
  }
  // XDG_DATA_HOME=/data gives /data/ziv-search. XDG_DATA_HOME=data is relative, so HOME is used
  // instead.
  if (isAbsolute(environment.xdgDataHome)) return std::filesystem::path(*environment.xdgDataHome) / kFolderName;
  if (!isAbsolute(environment.home)) return {};
  return std::filesystem::path(*environment.home) / ".local" / "share" / kFolderName;
}

Result createPrivateFolder(const std::filesystem::path& folder) {
  std::error_code status;
  // An existing directory is left as it is, mode included; an error from is_directory falls
  // through to creation.
  if (std::filesystem::is_directory(folder, status)) return Result::success();
  if (folder.has_parent_path()) {
    // Parents get the default mode; only the last folder is made 0700.
    std::filesystem::create_directories(folder.parent_path(), status);
    if (status) return Result::failure("cannot create " + folder.parent_path().string() + ": " + status.message());
  }
  // EEXIST also covers a folder made by someone else between the check and mkdir.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Result::failure("cannot create " + folder.string() + ": " + std::strerror(errno));
  }
  return Result::success();
}

}  // namespace platform
