#pragma once

// A program that keeps one file open per device (the management console's
// status logs) needs more descriptors than the usual soft limit of 1024.

#include <cstdint>

namespace platform {

// Raises the soft limit of open files to the hard limit; returns the soft
// limit in force afterwards (0 when it cannot be read).
std::uint64_t raiseOpenFileLimit();

}  // namespace platform
