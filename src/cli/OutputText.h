#pragma once

// Device texts come from the network: what the command line prints of them
// cannot steer a terminal or break a CSV line.

#include <string>
#include <vector>

#include "common/CsvText.h"

// Control characters replaced by '?', for the table.
std::string printable(const std::string& text);
// The captions, then one line per row: columns two spaces apart, cells
// made printable, no trailing spaces.
std::string alignedTable(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& rows);
