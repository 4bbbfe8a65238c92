#include "platform/ThreadAllocationCache.h"

#include <cstddef>

// jemalloc's control call, present only in the programs that link jemalloc:
// weak, so that everything else links without it.
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue,
                       std::size_t newLength) __attribute__((weak));

namespace platform {

void dropThreadAllocationCache() {
  if (mallctl == nullptr) return;
  bool enabled = false;
  mallctl("thread.tcache.enabled", nullptr, nullptr, &enabled, sizeof enabled);
}

}  // namespace platform
