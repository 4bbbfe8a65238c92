/*
 * Lists serial device paths under a device folder. It takes top-level entries whose names start
 * with one of three tty prefixes, plus every entry of serial/by-id, then sorts the paths and keeps
 * each one once.
 */
#include "platform/SerialPortNames.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace platform {

namespace {

bool isSerialName(std::string_view name) {
  constexpr std::array<std::string_view, 3> prefixes = {"ttyS", "ttyUSB", "ttyACM"};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) {
    // The name must be longer than the prefix: "ttyUSB0" matches, a bare "ttyUSB" does not.
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix;
  });
}

void addEntries(const std::filesystem::path& folder, bool all, std::vector<std::string>& ports) {
  std::error_code error;
  // Any error, such as a missing by-id folder, ends the listing of that folder silently.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (all || isSerialName(name)) ports.push_back(it->path().string());
  }
}

}  // namespace

std::vector<std::string> listSerialPorts(const std::filesystem::path& devFolder) {
  std::vector<std::string> ports;
  addEntries(devFolder, false, ports);
  addEntries(devFolder / "serial" / "by-id", true, ports);
  std::sort(ports.begin(), ports.end());
  // unique drops only adjacent repeats, so it relies on the sort just before.
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

}  // namespace platform
