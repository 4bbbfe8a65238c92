#pragma once

// What ziv-sim's --record-web file says the devices' web servers read.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace testing_support {

// "<event> <device MAC>" of every request, in order.
inline std::vector<std::string> simWebRequests(const std::filesystem::path& record) {
  std::vector<std::string> found;
  std::istringstream lines(readFile(record));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json request = nlohmann::json::parse(line);
    found.push_back(request["event"].get<std::string>() + " " + request["mac"].get<std::string>());
  }
  return found;
}

}  // namespace testing_support
