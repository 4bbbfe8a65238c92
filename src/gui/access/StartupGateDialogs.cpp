#include "gui/access/StartupGateDialogs.h"

#include "access/UtilityPasswordFile.h"
#include "gui/access/TLogin.h"
#include "gui/access/TPwdInputForm.h"

DesktopGateResult runDesktopStartupGate(const std::filesystem::path& programFolder, MessageSink& sink,
                                        std::function<void(const std::string&)> loadCredentials) {
  DesktopGateResult result;
  StartupGate gate(programFolder);
  if (!gate.prepareKey()) {
    result.error = gate.error();
    return result;
  }
  result.ran = true;
  result.key = gate.key();
  UtilityPasswordFile passwordFile(programFolder, gate.key());
  StartupGateDialogs dialogs;
  dialogs.createPassword = [&] {
    TPwdInputForm form(passwordFile, sink);
    form.exec();
  };
  dialogs.login = [&](bool& searchOnly, std::string& utilityPassword) {
    TLogin login(passwordFile, sink);
    if (login.exec() != QDialog::Accepted) return false;
    searchOnly = login.searchOnly();
    utilityPassword = login.utilityPassword();
    return true;
  };
  dialogs.loadCredentials = std::move(loadCredentials);
  result.outcome = gate.run(dialogs);
  return result;
}
