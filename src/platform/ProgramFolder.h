#pragma once

// Where the program keeps the user's files. A build tree can be deleted and
// an installed program's folder is not writable, so the program folder is
// the user's data folder; what the program delivers (the signal pictures)
// stays beside the executable.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace platform {

// The folder of the running executable: where the delivered files are, and
// where older versions kept the user's files. Empty when it cannot be
// determined.
std::filesystem::path executableFolder();

// The facts the default program folder depends on, taken apart from the
// process so that the rule can be tried with any of them.
struct ProgramFolderEnvironment {
  std::optional<std::string> xdgDataHome;  // XDG_DATA_HOME
  std::optional<std::string> home;         // HOME
  // Started by sudo (effective user root, SUDO_UID set): HOME and
  // XDG_DATA_HOME may still be the invoking user's, and root-owned files
  // there would lock that user out of them.
  bool underSudo = false;
  std::string rootHome;  // root's home from the user database, for sudo
};

ProgramFolderEnvironment currentProgramFolderEnvironment();

// $XDG_DATA_HOME/ziv-search, or $HOME/.local/share/ziv-search when
// XDG_DATA_HOME is unset, empty or not absolute; under sudo always root's
// own home's .local/share/ziv-search. Empty when no home is known.
std::filesystem::path defaultProgramFolder(const ProgramFolderEnvironment& environment);

// Creates `folder` (and missing parents) when absent, the folder itself
// readable by its owner only: it holds passwords and logs. An existing
// folder is left as it is.
Result createPrivateFolder(const std::filesystem::path& folder);

}  // namespace platform
