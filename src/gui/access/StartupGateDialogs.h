#pragma once

// The start-up gate with its Qt dialogs: the creation dialog on the first
// run, then the login.

#include <functional>
#include <string>

#include "access/StartupGate.h"

class MessageSink;

// Runs `gate`, whose key has been prepared, with the dialogs.
// `loadCredentials` receives the utility password after a management login.
StartupGateOutcome runDesktopStartupGate(StartupGate& gate, MessageSink& sink,
                                         std::function<void(const std::string&)> loadCredentials = {});
