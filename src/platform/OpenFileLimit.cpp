/*
 * Lifts the soft RLIMIT_NOFILE to the hard limit and reports the soft limit then in force.
 */
#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

namespace platform {

std::uint64_t raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // If setrlimit fails, the old soft limit is reported; RLIM_INFINITY is reported as UINT64_MAX.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace platform
