#pragma once

// `ziv-cli search --watch`: broadcast searches one after the other, each
// listening for the interval, and one JSON line per change on `out`, until a
// stop signal. The program has started as for a single search.

#include <ostream>

#include "cli/CliOptions.h"

class ProgramRuntime;
class DeviceRegistry;
struct WatchChange;

int runWatchLoop(const SearchOptions& options, DeviceRegistry& manager, ProgramRuntime& runtime, std::ostream& out,
                 std::ostream& err);

// One change as its JSON line, without the line end.
std::string watchChangeLine(const WatchChange& change);
