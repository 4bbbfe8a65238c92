#include "app/ColumnSetFile.h"

#include <fstream>

std::optional<std::vector<std::string>> ColumnSetFile::load(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> labels;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    labels.push_back(line);
  }
  return labels;
}

bool ColumnSetFile::save(const std::filesystem::path& path,
                         const std::vector<std::string>& labels) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  for (const std::string& label : labels) file << label << "\r\n";
  file.flush();
  return static_cast<bool>(file);
}
