#pragma once

// What ziv-search answers before any window exists. "--help" and
// "--version" need no display, and starting the windowing system without one
// ends the program, so they are answered first.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The text to print for the first "--help" ("-h") or "--version" among the
// program's arguments (without its name), or none: start the windows. The
// help names `defaultFolder`, the program folder without --data-dir.
std::optional<std::string> answerBeforeWindows(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& defaultFolder);

// "--management": the management console opens right after the start, in
// the main window's place. It needs a management login; after any other
// start the notice says so and the main window shows as usual.
struct ManagementAtStart {
  bool openConsole = false;
  std::string notice;  // "" unless the console cannot be opened
};
constexpr const char* kManagementNeedsLogin =
    "The management console needs a management login; the main window opens instead.";
ManagementAtStart managementAtStart(const std::vector<std::string>& arguments, bool managementLogin);
