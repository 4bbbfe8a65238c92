/*
 * Wraps the reentrant localtime_r and gmtime_r, which fill a std::tm the caller owns, and formats
 * UTC as an ISO 8601 timestamp.
 */
#include "platform/LocalTime.h"

#include <time.h>

namespace platform {

std::tm localTime(std::time_t time) {
  std::tm result{};
  localtime_r(&time, &result);
  return result;
}

std::tm localTimeNow() { return localTime(std::time(nullptr)); }

std::string utcTimestamp(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

}  // namespace platform
