#pragma once

// CSV as the program writes it (RFC 4180): device texts come from the
// network, so a field holding a comma, a quote or a line break is quoted,
// its quotes doubled, and cannot break a line.

#include <string>
#include <vector>

// One field, quoted when it must be.
std::string csvField(const std::string& text);
// The fields joined by commas, each quoted when it must be, ended by CRLF.
std::string csvLine(const std::vector<std::string>& fields);
