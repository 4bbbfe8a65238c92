#pragma once

// `ziv-cli search --ip A` and `ziv-cli search --range A-B`: the desktop
// program's directed search controller, with its progress window replaced by
// lines on standard error and its device list by rows that nobody draws.

#include <functional>
#include <ostream>

#include "cli/CliOptions.h"
#include "operations/LoginController.h"

class AppSettings;
class MessageSink;
class ProgramRuntime;
class DeviceRegistry;

// Runs the directed search `target` names; afterwards the main table holds
// what it found. `runLogin` runs the login pass over the controller it is
// given (with --login); without it the found devices are not logged in to.
void runDirectedSearch(const DirectedSearchTarget& target, DeviceRegistry& manager, ProgramRuntime& runtime,
                       const AppSettings& settings, MessageSink& messages,
                       LoginController::PasswordResolver resolvePasswords,
                       const std::function<void(LoginController&)>& runLogin, std::ostream& err);
