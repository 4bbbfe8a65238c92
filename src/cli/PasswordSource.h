#pragma once

// Passwords reach ziv-cli from a file or the environment, never from its
// command line, which every user of the machine can read.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

// The first line of `path` (without a trailing carriage return), else the
// environment variable `variable`, else empty. False, naming the file on
// `err`, when the file cannot be read.
bool passwordFromFileOrEnvironment(const std::optional<std::filesystem::path>& path, const char* variable,
                                   std::string& password, std::ostream& err);
