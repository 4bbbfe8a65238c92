#pragma once

// Device texts come from the network: what the command line prints of them
// cannot steer a terminal or break a CSV line.

#include <string>
#include <vector>

// Control characters replaced by '?', for the table.
std::string printable(const std::string& text);
// Quoted, with quotes doubled, when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);
// The captions, then one line per row: columns two spaces apart, cells
// made printable, no trailing spaces.
std::string alignedTable(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& rows);
