#pragma once

// The start-up gate, run before any network activity: create the utility
// password on the first run (the credential list is dropped then, as it can
// only have been scrambled under a password that is gone), then the login
// that chooses a search-only or a management start, or quit.

#include <filesystem>
#include <functional>
#include <string>

#include "access/Scrambler.h"
#include "platform/Result.h"

struct StartupGateOutcome {
  bool quit = true;
  bool searchOnly = false;
  bool managementEnabled = false;
  std::string utilityPassword;  // "" unless a management start
};

// What the front end shows. Each dialog runs modally and reports how it closed.
struct StartupGateDialogs {
  // The creation dialog; its result is not needed, key.dat tells.
  std::function<void()> createPassword;
  // The login dialog: true when it closed with OK; then `searchOnly` and
  // `utilityPassword` hold its choice.
  std::function<bool(bool& searchOnly, std::string& utilityPassword)> login;
  // After a management login: load the device credential list under the password.
  std::function<void(const std::string& utilityPassword)> loadCredentials;
};

class StartupGate {
 public:
  static constexpr const char* kCredentialListFileName = "custom.dat";

  explicit StartupGate(std::filesystem::path programFolder);

  // Loads (or on the first run creates) the scrambling key. A failure for a
  // damaged key, or a missing key while key.dat exists (a new key could
  // never read it).
  platform::Result prepareKey();
  const ScramblingKey& key() const { return key_; }
  const std::filesystem::path& programFolder() const { return folder_; }

  StartupGateOutcome run(const StartupGateDialogs& dialogs);

 private:
  std::filesystem::path folder_;
  ScramblingKey key_{};
};
