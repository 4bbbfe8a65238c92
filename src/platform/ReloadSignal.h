#pragma once

// SIGHUP asks a long-running command-line program (the management service)
// to read its settings again; `systemctl reload` sends it.

namespace platform {

// Installs the handler; interrupted waits return early instead of restarting.
void installReloadSignalHandler();

// True once for every SIGHUP (several before a look count once).
bool takeReloadRequest();

}  // namespace platform
