#pragma once

// The start-up gate with its Qt dialogs: the creation dialog on the first
// run, then the login.

#include <filesystem>
#include <functional>
#include <string>

#include "access/StartupGate.h"

class MessageSink;

struct DesktopGateResult {
  bool ran = false;  // false when the scrambling key could not be prepared
  std::string error;
  ScramblingKey key{};
  StartupGateOutcome outcome;
};

// `loadCredentials` receives the utility password after a management login.
DesktopGateResult runDesktopStartupGate(const std::filesystem::path& programFolder, MessageSink& sink,
                                        std::function<void(const std::string&)> loadCredentials = {});
