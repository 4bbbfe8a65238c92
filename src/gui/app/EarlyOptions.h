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
