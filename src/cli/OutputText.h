#pragma once

// Device texts come from the network: what the command line prints of them
// cannot steer a terminal or break a CSV line.

#include <string>

// Control characters replaced by '?', for the table.
std::string printable(const std::string& text);
// Quoted, with quotes doubled, when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);
