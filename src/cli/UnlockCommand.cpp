// `ziv-cli unlock`: the desktop program's Unlock with the password from a
// file or the environment; the same refusals and the same five-tick wait.

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/DeviceCommands.h"
#include "cli/DeviceResultOutput.h"
#include "cli/PasswordSource.h"
#include "common/StringTable.h"
#include "operations/UnlockController.h"

namespace {

// Says the refusal on standard error and keeps it for the results.
class RefusalMessages : public MessageSink {
 public:
  explicit RefusalMessages(MessageSink& messages) : messages_(messages) {}
  void warning(std::string_view text) override {
    refusal = text;
    messages_.warning(text);
  }
  void information(std::string_view text) override { messages_.information(text); }
  bool question(std::string_view text) override { return messages_.question(text); }

  std::string refusal;

 private:
  MessageSink& messages_;
};

// The password to unlock with; false (status 1 or 2 in `status`) when there
// is none that can be used.
bool unlockPassword(const DeviceCommandOptions& options, std::string& password, int& status, std::ostream& err) {
  if (!options.devicePasswordFile && std::getenv("ZIV_DEVICE_PASSWORD") == nullptr) {
    err << "ziv-cli: unlock needs the password: --device-password-file FILE or the ZIV_DEVICE_PASSWORD "
           "environment variable"
        << std::endl;
    status = 2;
    return false;
  }
  if (!passwordFromFileOrEnvironment(options.devicePasswordFile, "ZIV_DEVICE_PASSWORD", password, err)) {
    status = 1;
    return false;
  }
  if (password.size() > UnlockController::kMaxPasswordLength) {
    err << "ziv-cli: the device password has " << password.size() << " characters; at most "
        << UnlockController::kMaxPasswordLength << " can be typed" << std::endl;
    status = 2;
    return false;
  }
  return true;
}

}  // namespace

int runUnlockCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  std::string password;
  int status = 0;
  if (!unlockPassword(options, password, status, err)) return status;

  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  // The login pass tries the usual passwords; the typed one comes after.
  if (const auto prepared = session.prepare(chosen, false)) return *prepared;

  std::vector<CliDeviceResult> rows;
  for (const ZIVDevice* record : chosen) rows.push_back(resultRowOf(*record));
  UnlockController unlock(session.manager(), chosen);
  RefusalMessages refusals(session.messages());
  if (!unlock.mayOpen(refusals)) {
    for (CliDeviceResult& row : rows) row.detail = refusals.refusal;
  } else {
    ProcessController wait = unlock.ok(password);
    while (!wait.ended() && session.wait(ProcessController::kTimerIntervalMs)) {
      wait.tick(session.messages());
      session.printProblems();
      if (!wait.ended()) err << "unlock: waiting (" << wait.ticks() << " of " << wait.tickLimit() << ")" << std::endl;
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      rows[i].ok = chosen[i]->loginState == 1;
      rows[i].detail = rows[i].ok ? "unlocked" : stringResource(StringId::unlockFailed);
    }
  }
  out << formatDeviceResults(rows, options.format) << std::flush;
  session.close();
  return exitStatusOf(rows);
}
