// How the programs' allocator (jemalloc) behaves; it reads this before
// main. One arena: an arena per thread group made the peak memory depend on
// how the threads happened to be scheduled. Caches per thread of 200
// objects a size class, objects up to 2 KiB so that a device record is
// one: the receiving thread takes a burst of new records. A device thread
// (a registry without the program's channel loop) turns its cache off
// (platform::dropThreadAllocationCache).
// Freed pages: a program that searches once and ends (the command line)
// gives them back at once, since kept they raised the peak of a search of
// 10,000 devices by a tenth; one that searches again and again (the
// desktop program) keeps them for a second, since the next search's records
// fill them again instead of faulting fresh pages in.
extern "C" {
__attribute__((used)) const char* malloc_conf =
#ifdef ZIV_KEEP_FREED_PAGES
    "narenas:1,tcache_nslots_small_max:200,tcache_max:2048,dirty_decay_ms:1000,muzzy_decay_ms:0";
#else
    "narenas:1,tcache_nslots_small_max:200,tcache_max:2048,dirty_decay_ms:0,muzzy_decay_ms:0";
#endif
}
