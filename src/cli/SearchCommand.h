#pragma once

#include <ostream>

#include "cli/CliOptions.h"

// `ziv-cli search`: starts like the desktop program (log folder, start
// record, the three UDP threads), runs one broadcast search with the search
// controller, logs the device count and prints the devices. Returns the exit
// status.
int runSearchCommand(const SearchOptions& options, std::ostream& out, std::ostream& err);
