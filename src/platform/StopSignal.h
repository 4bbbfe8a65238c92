#pragma once

// SIGTERM and SIGINT ask a command-line program to finish its loop and exit
// cleanly.

// Installs the handlers; interrupted waits return early instead of restarting.
namespace platform {

void installStopSignalHandlers();

bool stopSignalReceived();

}  // namespace platform
