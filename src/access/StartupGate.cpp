/*
 * Runs the start-up sequence before any network activity. prepareKey must run first, because run
 * builds its UtilityPasswordFile from key_. run then drops the credential list when key.dat is
 * absent, shows the creation dialog, and shows the login dialog, whose choice it turns into a
 * StartupGateOutcome.
 */
#include "access/StartupGate.h"

#include <system_error>

#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"

StartupGate::StartupGate(std::filesystem::path programFolder) : folder_(std::move(programFolder)) {}

platform::Result StartupGate::prepareKey() {
  ScramblingKeyFile keyFile(folder_);
  // A key.dat that cannot be read may still hold a password: no new key either.
  if (!keyFile.exists() && UtilityPasswordFile(folder_, key_).state() != UtilityPasswordFile::State::absent) {
    return platform::Result::failure("The scrambling key " + keyFile.path().string() + " is missing, so " +
                                     UtilityPasswordFile::kFileName +
                                     " cannot be read. Restore the key from a backup, or delete " +
                                     UtilityPasswordFile::kFileName + " to create a new password.");
  }
  if (platform::Result loaded = keyFile.loadOrCreate(); !loaded) return loaded;
  key_ = keyFile.key();
  return platform::Result::success();
}

StartupGateOutcome StartupGate::run(const StartupGateDialogs& dialogs) {
  StartupGateOutcome outcome;
  const UtilityPasswordFile passwordFile(folder_, key_);
  if (passwordFile.state() == UtilityPasswordFile::State::absent) {
    std::error_code ignored;
    // Errors are ignored, so a list that is already missing is not a failure.
    std::filesystem::remove(folder_ / kCredentialListFileName, ignored);
    if (dialogs.createPassword) dialogs.createPassword();
  }
  // With still no key.dat after the creation dialog, or with no login dialog, the outcome keeps
  // quit set to true.
  if (passwordFile.state() == UtilityPasswordFile::State::absent || !dialogs.login) return outcome;

  bool searchOnly = false;
  std::string password;
  // A login closed without OK also quits.
  if (!dialogs.login(searchOnly, password)) return outcome;
  outcome.quit = false;
  outcome.searchOnly = searchOnly;
  // A search-only start leaves utilityPassword empty and does not load the credential list.
  if (!searchOnly) {
    outcome.utilityPassword = password;
    if (dialogs.loadCredentials) dialogs.loadCredentials(password);
    outcome.managementEnabled = true;
  }
  return outcome;
}
