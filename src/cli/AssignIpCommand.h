#pragma once

// `ziv-cli assign-ip`: the desktop program's IP dialogs on the command line.
// Each run searches by broadcast and logs in to the chosen devices first
// (see CliSession). Returns the exit status: 0 when every chosen device got
// its addresses, 1 when one did not or nothing could start, 2 for input
// that is not valid (before anything is sent), 3 when another program holds
// the search ports.

#include <ostream>

#include "cli/AssignIpOptions.h"

// --ip, --start or --dhcp; --plan goes to runAssignPlanCommand.
int runAssignIpCommand(const AssignIpOptions& options, std::ostream& out, std::ostream& err);

// --plan FILE [--dry-run]: what each device has, what the plan wants, and,
// without --dry-run, one request to each device that differs.
int runAssignPlanCommand(const AssignIpOptions& options, std::ostream& out, std::ostream& err);
