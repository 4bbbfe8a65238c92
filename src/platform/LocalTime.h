#pragma once

// Local calendar time, thread-safe (the standard std::localtime shares one
// static buffer between all threads).

#include <ctime>

namespace platform {

std::tm localTime(std::time_t time);

// The current local time.
std::tm localTimeNow();

}  // namespace platform
