#pragma once

// The serial ports of this machine by their device paths, for a list the
// user picks the accessory's port from (Linux has no port numbers).

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* and the names under
// /dev/serial/by-id/, sorted, each once. `devFolder` is for tests.
std::vector<std::string> listSerialPorts(const std::filesystem::path& devFolder = "/dev");

}  // namespace platform
