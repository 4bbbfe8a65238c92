#pragma once

// Reading ziv-sim's command record (--record-commands FILE): one line
// "MAC what" per thing a device did on its command channel, in order.

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace testing_support {

class SimCommandRecord {
 public:
  explicit SimCommandRecord(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }

  // The "what" of every line, in order; with `prefix`, only the lines whose
  // "what" starts with it; with `mac`, only that device's.
  std::vector<std::string> lines(const std::string& prefix = "", const std::string& mac = "") const {
    std::vector<std::string> found;
    std::istringstream text(readFile(file_));
    std::string line;
    while (std::getline(text, line)) {
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const std::string what = line.substr(space + 1);
      if (what.rfind(prefix, 0) == 0 && (mac.empty() || line.substr(0, space) == mac)) found.push_back(what);
    }
    return found;
  }

  std::size_t count(const std::string& what) const {
    std::size_t n = 0;
    for (const std::string& line : lines()) n += line == what ? 1 : 0;
    return n;
  }

  // Waits until `condition` holds over the record; false when `limit` passed.
  bool waitFor(const std::function<bool(const SimCommandRecord&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return waitUntil([&] { return condition(*this); }, limit);
  }

  // Waits until the record holds `what` at least `times` times.
  bool waitForLine(const std::string& what, std::size_t times = 1) const {
    return waitFor([&](const SimCommandRecord& record) { return record.count(what) >= times; });
  }

 private:
  std::filesystem::path file_;
};

}  // namespace testing_support
