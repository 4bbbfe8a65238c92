#include "platform/LocalTime.h"

#include <time.h>

namespace platform {

std::tm localTime(std::time_t time) {
  std::tm result{};
  localtime_r(&time, &result);
  return result;
}

std::tm localTimeNow() { return localTime(std::time(nullptr)); }

}  // namespace platform
