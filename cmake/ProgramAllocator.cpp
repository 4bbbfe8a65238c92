// How the programs' allocator (jemalloc) behaves; it reads this before
// main. One arena: the programs run up to thousands of short-lived device
// threads on a few cores, and an arena per thread group made the peak
// memory depend on how the threads happened to be scheduled. Caches per
// thread of 200 objects a size class, objects up to 2 KiB so that a device
// record is one: the receiving thread takes a burst of new records while
// the reaper frees the last search's. The device threads, thousands of
// them, turn theirs off altogether (platform::dropThreadAllocationCache).
// Freed pages go back at once: a search of 10,000 devices otherwise peaked
// a third higher.
extern "C" {
__attribute__((used)) const char* malloc_conf =
    "narenas:1,tcache_nslots_small_max:200,tcache_max:2048,dirty_decay_ms:0,muzzy_decay_ms:0";
}
