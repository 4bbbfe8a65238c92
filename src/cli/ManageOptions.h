#pragma once

// The command line of `ziv-cli manage`: the management database's lists
// and edits, and the headless run of the management console.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class ListFormat { table, json, csv };

struct ManageOptions {
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> utilityPasswordFile;
  ListFormat format = ListFormat::table;
  std::string subject;              // run, groups, ranges, policies, devices, settings
  std::vector<std::string> action;  // what follows the subject: empty lists
  // run: ends after this many update passes, or after this many seconds;
  // without either it runs until SIGINT or SIGTERM.
  std::optional<int> cycles;
  std::optional<int> durationSeconds;
  std::optional<std::string> metricsAddress;  // run --metrics ADDR:PORT or PORT
  std::optional<int> parentGroup;  // groups add
  std::optional<int> group;        // devices add
  bool disabled = false;           // ranges add, policies add-*
};

// "" when valid, else the reason.
std::string parseManageOptions(const std::vector<std::string>& args, ManageOptions& options);

std::string manageUsageText();
