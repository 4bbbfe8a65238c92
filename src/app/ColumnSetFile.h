#pragma once

// The file CLIST in the program folder: the chosen column labels, one per
// line in column order, lines ended by CR LF, no header.
//
// Labels come from devices and may hold line breaks. On a line a label's
// backslashes, carriage returns and line feeds are written as "\\", "\r" and
// "\n"; reading turns exactly these three back and keeps any other backslash
// as it is. A label without them is written as it is, so files of earlier
// versions read the same.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ColumnSetFile {
 public:
  static constexpr const char* kFileName = "CLIST";

  // The labels, or none when the file does not exist or cannot be read.
  // Lines ended by LF alone are read as well.
  static std::optional<std::vector<std::string>> load(const std::filesystem::path& path);

  // Replaces the whole file at once (a crash or full disk leaves the old
  // one); false when it cannot be written.
  static bool save(const std::filesystem::path& path, const std::vector<std::string>& labels);

  // One label as a line's text, and back.
  static std::string escapeLabel(std::string_view label);
  static std::string unescapeLabel(std::string_view line);
};
