#pragma once

// The command line of ziv-cli.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { table, json, csv };

struct SearchOptions {
  // Progress ticks and the time between them; none: the "cnt" and "rty"
  // settings, as in the desktop program.
  std::optional<int> retries;
  std::optional<int> intervalMs;
  std::optional<std::filesystem::path> dataDir;  // the program folder
  OutputFormat format = OutputFormat::table;
  bool login = false;  // the login pass after the search
  // Where the device password comes from: never the command line itself,
  // which every user of the machine can read in the process list.
  std::optional<std::filesystem::path> devicePasswordFile;
  // A management start: the utility password (first line of this file, or
  // the ZIV_UTILITY_PASSWORD environment variable) opens the device
  // credential list of the data folder.
  std::optional<std::filesystem::path> utilityPasswordFile;
  // A directed search instead of the broadcast: the device at one address
  // (--ip), or the devices of a range (--range START-END). Both have passed
  // the checks of the search windows.
  std::optional<std::string> address;
  std::optional<std::string> rangeStart;
  std::optional<std::string> rangeEnd;

  bool directed() const { return address || rangeStart; }
};

struct ParsedCommandLine {
  std::string command;  // "search", "help"
  SearchOptions search;
  std::string error;    // set when the command line is not valid
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// The help, naming `defaultFolder`: the program folder without --data-dir.
std::string usageText(const std::filesystem::path& defaultFolder);
