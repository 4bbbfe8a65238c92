/*
 * Reads a password from a file or an environment variable. requiredPassword adds the rule that one
 * of the two must yield something.
 */
#include "cli/PasswordSource.h"

#include <cstdlib>
#include <fstream>

bool passwordFromFileOrEnvironment(const std::optional<std::filesystem::path>& path, const char* variable,
                                   std::string& password, std::ostream& err) {
  if (path) {
    std::ifstream file(*path);
    if (!file) {
      err << "ziv-cli: cannot read the password file " << path->string() << std::endl;
      return false;
    }
    // Only the first line is read. An empty file leaves `password` as it was and still counts as
    // read, and a CRLF line loses its carriage return.
    std::getline(file, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
  }
  if (const char* fromEnvironment = std::getenv(variable)) password = fromEnvironment;
  return true;
}

std::optional<std::string> requiredPassword(const std::optional<std::filesystem::path>& path, const char* variable,
                                            const char* option, const char* what, std::ostream& err) {
  std::string password;
  if (!passwordFromFileOrEnvironment(path, variable, password, err)) return std::nullopt;
  // Empty is refused only when no file was named: an unset or empty variable gives the usage hint,
  // while a file's empty line passes on.
  if (password.empty() && !path) {
    err << "ziv-cli: " << what << " is needed: " << option << " FILE or " << variable << std::endl;
    return std::nullopt;
  }
  return password;
}
