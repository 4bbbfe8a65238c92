#pragma once

// SIGTERM and SIGINT ask the simulator to finish its loop and exit cleanly.

// Installs the handlers; interrupted waits return early instead of restarting.
void installStopSignalHandlers();

bool stopSignalReceived();
