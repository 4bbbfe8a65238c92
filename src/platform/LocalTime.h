#pragma once

// Local calendar time, thread-safe (the standard std::localtime shares one
// static buffer between all threads).

#include <ctime>
#include <string>

namespace platform {

std::tm localTime(std::time_t time);

// The current local time.
std::tm localTimeNow();

// "2026-12-16T20:07:00Z": the time in UTC as ISO 8601 writes it, for files
// read on machines in other time zones.
std::string utcTimestamp(std::time_t time);

}  // namespace platform
