#pragma once

// Earlier versions kept the user's files beside the executable. The first
// start with the program folder in the user's data folder takes them over,
// once: only while the new folder holds none of them, so that nothing there
// is ever overwritten and a later start moves nothing.

#include <filesystem>
#include <string>
#include <vector>

// The files and folders the program keeps in its program folder.
const std::vector<std::string>& programFileNames();

// Moves every one of programFileNames() found in `oldFolder` into
// `newFolder` (which exists) when `newFolder` holds none of them. Returns the
// text of the activity log record that says what was moved from where, and
// what could not be moved; empty when nothing was there to move.
std::string moveOldProgramFiles(const std::filesystem::path& oldFolder, const std::filesystem::path& newFolder);
