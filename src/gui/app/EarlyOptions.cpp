/*
 * Scans the command line for the options answered before any window exists and for the request to
 * open the management console. Both scans skip the word after --data-dir, so a folder named
 * "--help" or "--management" is taken only as a folder.
 */
#include "gui/app/EarlyOptions.h"

#include "common/StringTable.h"
#include "version/ProjectVersion.h"

namespace {

std::string usageText(const std::filesystem::path& defaultFolder) {
  return "Usage: ziv-search [--data-dir DIR] [--management]\n"
         "Finds the ZIV devices on the local network and works on them.\n"
         "\n"
         "  --data-dir DIR  keep the program's files (activity log, passwords, column set) in DIR\n"
         "  --management    open the management console right after a management login\n"
         "  -h, --help      show this text and end\n"
         "  --version       show the version and end\n"
         "\n"
         "Program folder (without --data-dir): " +
         defaultFolder.string() +
         "\n"
         "  $XDG_DATA_HOME/ziv-search, else ~/.local/share/ziv-search; ziv-cli uses the same.\n"
         "\n"
         "The windowing system's own options (-platform, -display, ...) are taken as well.\n";
}

}  // namespace

std::optional<std::string> answerBeforeWindows(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& defaultFolder) {
  // The first matching option wins, so "--version --help" prints the version.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--data-dir") {
      // When --data-dir is the last argument, this step ends the loop.
      ++i;  // a folder may have any name
    } else if (argument == "--help" || argument == "-h") {
      return usageText(defaultFolder);
    } else if (argument == "--version") {
      return std::string("ziv-search ") + kProjectVersion + "\n" + stringResource(StringId::productName) + " " +
             stringResource(StringId::productVersion) + "\n";
    }
  }
  return std::nullopt;
}

ManagementAtStart managementAtStart(const std::vector<std::string>& arguments, bool managementLogin) {
  bool requested = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--data-dir") {
      ++i;
    } else if (arguments[i] == "--management") {
      requested = true;
    }
  }
  // Without a request the result is the default: the console stays closed and there is no notice.
  if (!requested) return {};
  // When the console is requested without a management login, it stays closed and the notice
  // explains why.
  if (!managementLogin) return {false, kManagementNeedsLogin};
  return {true, ""};
}
