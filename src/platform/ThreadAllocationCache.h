#pragma once

// The allocator's per-thread cache. The programs run a thread per device,
// thousands of them, and a cache each would hold memory no other thread can
// use; the few busy threads (reply intake, the window) keep theirs.

namespace platform {

// Turns the calling thread's allocation cache off. Does nothing when the
// program runs on an allocator without such caches (the tests, the
// sanitizer builds).
void dropThreadAllocationCache();

}  // namespace platform
