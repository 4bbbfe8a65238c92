/*
 * Keeps device texts from the network fit for a terminal: printable swaps each control byte for
 * '?', and alignedTable runs every row cell through it, then pads each cell except a line's last
 * to its column's widest cell plus two spaces.
 */
#include "cli/OutputText.h"

#include <algorithm>

std::string printable(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return result;
}

std::string alignedTable(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<std::string>> lines{captions};
  for (const std::vector<std::string>& row : rows) {
    std::vector<std::string> cells = row;
    for (std::string& cell : cells) cell = printable(cell);
    lines.push_back(std::move(cells));
  }
  std::vector<std::size_t> widths(captions.size(), 0);
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  std::string out;
  for (const auto& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      std::string cell = line[i];
      // Example: column widths {3, 8} turn the cell "aa" into "aa   " (five characters). Cells
      // past the captions' count are never padded, and the trailing-space trim below tidies the
      // lines that end short.
      if (i + 1 < line.size() && i < widths.size()) cell.resize(widths[i] + 2, ' ');
      text += cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}
