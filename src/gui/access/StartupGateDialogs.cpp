/*
 * Fills the gate's dialog callbacks with the Qt creation and login dialogs, then runs the gate;
 * both dialogs work on one password file built from the gate's folder and key.
 */
#include "gui/access/StartupGateDialogs.h"

#include "access/UtilityPasswordFile.h"
#include "gui/access/TLogin.h"
#include "gui/access/TPwdInputForm.h"

StartupGateOutcome runDesktopStartupGate(StartupGate& gate, MessageSink& sink,
                                         std::function<void(const std::string&)> loadCredentials) {
  UtilityPasswordFile passwordFile(gate.programFolder(), gate.key());
  StartupGateDialogs dialogs;
  dialogs.createPassword = [&] {
    TPwdInputForm form(passwordFile, sink);
    form.exec();
  };
  dialogs.login = [&](bool& searchOnly, std::string& utilityPassword) {
    TLogin login(passwordFile, sink);
    // A cancelled login returns false and leaves both outputs untouched.
    if (login.exec() != QDialog::Accepted) return false;
    searchOnly = login.searchOnly();
    utilityPassword = login.utilityPassword();
    return true;
  };
  dialogs.loadCredentials = std::move(loadCredentials);
  return gate.run(dialogs);
}
