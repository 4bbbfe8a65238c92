/*
 * Converts column labels to and from the CLIST file. save escapes each label onto one CR LF line,
 * and load reads the lines back through unescapeLabel. A round trip therefore returns the same
 * labels, even ones that hold line breaks.
 */
#include "app/ColumnSetFile.h"

#include <fstream>

#include "platform/AtomicFile.h"

std::string ColumnSetFile::escapeLabel(std::string_view label) {
  std::string line;
  line.reserve(label.size());
  for (const char c : label) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\n':
        line += "\\n";
        break;
      default:
        line += c;
    }
  }
  return line;
}

std::string ColumnSetFile::unescapeLabel(std::string_view line) {
  std::string label;
  label.reserve(line.size());
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char next = at + 1 < line.size() ? line[at + 1] : '\0';
    // A backslash followed by any other character, or ending the line, is kept literally: "a\x"
    // stays "a\x".
    if (line[at] == '\\' && (next == '\\' || next == 'r' || next == 'n')) {
      label += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
      ++at;
    } else {
      label += line[at];
    }
  }
  return label;
}

std::optional<std::vector<std::string>> ColumnSetFile::load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> labels;
  std::string line;
  while (std::getline(file, line)) {
    // getline has already dropped the LF; this strips the CR of a CR LF ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    labels.push_back(unescapeLabel(line));
  }
  return labels;
}

bool ColumnSetFile::save(const std::filesystem::path& path, const std::vector<std::string>& labels) {
  std::string content;
  // An empty list writes an empty file, which load reads back as an empty vector.
  for (const std::string& label : labels) content += escapeLabel(label) + "\r\n";
  return platform::replaceFileContents(path, content).ok();
}
