# The allocator of the programs: jemalloc, set up by ProgramAllocator.cpp.
# With glibc's, the intake of a search's replies spent most of its time in
# malloc while the record reaper freed the last search's records on its own
# thread, and the peak memory of the same run varied by a factor of three
# with the arenas its threads happened to make. The sanitizer and fuzz
# builds keep the allocator their runtime brings.
if(ZIV_SANITIZE STREQUAL "" AND NOT ZIV_FUZZ)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
  set(ZIV_PROGRAM_ALLOCATOR ON)
else()
  set(ZIV_PROGRAM_ALLOCATOR OFF)
endif()

# Gives `target` (an executable) the programs' allocator and its settings;
# KEEP_FREED_PAGES for a program that searches again and again.
function(ziv_use_program_allocator target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "KEEP_FREED_PAGES" "" "")
  if(ZIV_PROGRAM_ALLOCATOR)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/ProgramAllocator.cpp)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
    if(ARG_KEEP_FREED_PAGES)
      target_compile_definitions(${target} PRIVATE ZIV_KEEP_FREED_PAGES)
    endif()
  endif()
endfunction()
