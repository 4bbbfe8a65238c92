#pragma once

// ziv-cli xrd07: the XRD-07 backup accessory on a serial port.
//   backup  --port PATH --mac M   the device's configuration onto the accessory
//   restore --port PATH --mac M   the accessory's configuration into the device
//   read    --port PATH --out FILE   what the accessory holds, into a file
//   write   --port PATH --file FILE  a configuration file onto the accessory
// backup and restore search and log in first, like the device commands, and
// take their options. Exit status as theirs.

#include <ostream>
#include <string>
#include <vector>

#include "accessory/Xrd07Settings.h"

// The command's help.
std::string xrd07UsageText();

// `args` follow "xrd07". `settings` are the link's (the tests shorten them).
int runXrd07Command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const Xrd07Settings& settings = {});
