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
    std::getline(file, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
  }
  if (const char* fromEnvironment = std::getenv(variable)) password = fromEnvironment;
  return true;
}
