#pragma once

// The names of this process's threads as the system shows them
// (/proc/self/task/*/comm). Header-only.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

}  // namespace testing_support
