#pragma once

// The command line of ziv-cli.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { table, json, csv };

struct SearchOptions {
  int retries = 5;         // progress ticks, as the "cnt" setting
  int intervalMs = 1000;   // time between ticks, as the "rty" setting
  std::optional<std::filesystem::path> dataDir;  // the program folder
  OutputFormat format = OutputFormat::table;
};

struct ParsedCommandLine {
  std::string command;  // "search", "help"
  SearchOptions search;
  std::string error;    // set when the command line is not valid
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

const char* usageText();
