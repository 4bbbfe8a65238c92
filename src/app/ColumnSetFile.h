#pragma once

// The file CLIST in the program folder: the chosen column labels, one per
// line in column order, lines ended by CR LF, no header.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ColumnSetFile {
 public:
  static constexpr const char* kFileName = "CLIST";

  // The labels, or none when the file does not exist or cannot be read.
  // Lines ended by LF alone are read as well.
  static std::optional<std::vector<std::string>> load(const std::filesystem::path& path);

  // Writes the whole file; false when it cannot be written.
  static bool save(const std::filesystem::path& path, const std::vector<std::string>& labels);
};
