#pragma once

// Pieces of command-line parsing that every ziv-cli command shares.

#include <string>
#include <vector>

// The whole text is a decimal integer.
bool parseInt(const std::string& text, int& value);

// "--name value" or "--name=value" at args[i]: true when it is this option,
// with the value in `value` (i moves past a separate value); a missing
// value sets `error`.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, std::string& error);
