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

// The same for a password that must be given: none, with the reason on
// `err` ("`what` is needed: `option` FILE or `variable`"), when neither the
// file nor the variable gives one, or the file cannot be read. A file's
// empty first line counts as given (the checks that follow refuse it).
std::optional<std::string> requiredPassword(const std::optional<std::filesystem::path>& path, const char* variable,
                                            const char* option, const char* what, std::ostream& err);
